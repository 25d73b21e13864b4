-- Rows added to the sample catalogue (detail table 1000) for the test that
-- both platforms' programs give the same answers. Each row holds values
-- where a platform could differ: floating-point conversions, text encodings,
-- 64-bit integers on a 32-bit build.
--
-- 4001-4006 are new applications; 4007 has a name that de-DE lacks.
-- Release dates in the three stored forms, with values where x87 arithmetic
-- (rounding first to 64 bits of mantissa, then to 53) gives another last bit
-- than SSE2: INTEGER Unix seconds (4001, 4002, 4006), REAL OLE dates
-- including -0.0 (4003, 4004), ISO-8601 text with and without seconds'
-- fractions (4005, 4007). SQLite stores no NaN (it reads one as NULL), so
-- the NaN bit patterns go into the packages' 64-bit sizes instead.

INSERT INTO Table_1000_Detail
    (ApplicationID, Name, Company, Version, IconURL, ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL)
VALUES
    (4001, 401, 1, '1.0 "quoted" ''single''', 'https://cdn.example.com/a\b"c', 1566230400, 1, 402, 'USD', 9e999, NULL),
    (4002, 403, 2, NULL, NULL, 1000000007, -2147483648, 0, 'EUR', -9e999, 'https://example.com/?q="x"&y=1'),
    (4003, 0, 0, '', '', -0.0, 2147483647, 0, NULL, 0.30000000000000004, ''),
    (4004, 404, 3, 'v😀', 'https://example.com/𝄞', 43696.66666666667, 0, 405, 'JPY', 1e-310, NULL),
    (4005, 406, 4, '2', NULL, '2019-08-19T16:00:00.123', 5, 0, 'USD', 1.7976931348623157e308, NULL),
    (4006, 407, 1, '3', NULL, -1234567891, 6, 0, 'USD', -0.0, NULL),
    (4007, 408, 1, '4', NULL, '2019-08-19 16:00', 7, 0, NULL, 2.675, NULL);

INSERT INTO Table_1002_Detail (StringID, Language, String) VALUES
    (401, 'en-US', 'Say "hello" to ''quotes'' and \backslashes\'),
    (401, 'de-DE', 'Sag „Hallo“ und »Tschüs«'),
    (402, 'en-US', 'Surrogate pairs: 😀 🎉 𝄞 and a lone BMP ✓'),
    (402, 'de-DE', NULL),
    (403, 'en-US', NULL),
    (403, 'de-DE', 'Käse, Größe, 日本語'),
    (404, 'en-US', 'Tab	and newline
inside'),
    (404, 'de-DE', 'Ω≈ç√'),
    (405, 'en-US', ''),
    (405, 'de-DE', '"'),
    (406, 'en-US', 'Six'),
    (406, 'de-DE', 'Sechs'),
    (407, 'en-US', 'Seven'),
    (407, 'de-DE', 'Sieben'),
    (408, 'en-US', 'Eight');

-- Sizes above 4 GiB, the 64-bit extremes, and the bit patterns of a quiet
-- NaN with a payload, a signalling NaN and -0.0 read as integers.
INSERT INTO Table_1001_Detail_Ext
    (ApplicationID, Language, Size, InstallMethod, PackageURL, InstallSize, ConfigString)
VALUES
    (4001, 'en-US', 5000000000, 1, 'https://example.com/big.msi', 9223372036854775807, '/quiet "x"'),
    (4001, NULL, 4294967296, 2, 'https://example.com/4gib.exe', -9223372036854775808, NULL),
    (4002, 'de-DE', 9221120237041090851, 3, 'https://example.com/nan.zip', 9219994337134247937, ''),
    (4002, 'en-US', -9223372036854775808, 300, 'https://example.com/negzero.zip', -1, '😀'),
    (4004, NULL, 4294967295, -1, NULL, 0, 'ü'),
    (4005, 'en-US', 1, 2147483647, 'https://example.com/small', NULL, NULL);
