-- [snippet schema]
-- The catalogue the appdetail module reads. "{detail}" stands for the detail
-- table number (1000 unless the host sets another); the kit puts the number
-- in before running the script.
--
-- No table is STRICT, so that hosts with an older SQLite can open the file.
-- Every ID is a 32-bit integer; the CHECKs keep SQLite's 64-bit integers
-- within that range.

-- One row per application.
CREATE TABLE Table_{detail}_Detail (
    ApplicationID INTEGER PRIMARY KEY
        CHECK (ApplicationID BETWEEN -2147483648 AND 2147483647),
    -- Name, Company and Description are string IDs into Table_1002_Detail;
    -- 0 stands for no text.
    Name INTEGER NOT NULL DEFAULT 0 CHECK (Name BETWEEN -2147483648 AND 2147483647),
    Company INTEGER NOT NULL DEFAULT 0 CHECK (Company BETWEEN -2147483648 AND 2147483647),
    Version TEXT,
    IconURL TEXT,
    -- No declared type, so a value keeps the storage class it was written
    -- with, which tells the host kit how to read it as a date: REAL an OLE
    -- Automation date, INTEGER Unix seconds, TEXT an ISO-8601 date. (A REAL
    -- or NUMERIC column would turn one into another.)
    ReleaseDate,
    OrderIndex INTEGER NOT NULL DEFAULT 0 CHECK (OrderIndex BETWEEN -2147483648 AND 2147483647),
    Description INTEGER NOT NULL DEFAULT 0 CHECK (Description BETWEEN -2147483648 AND 2147483647),
    PriceUnit TEXT,
    Price REAL,
    DetailURL TEXT
);

-- The localized strings: one text per string ID and language. Language is
-- compared exactly ('de-DE' is not 'de-de'); a NULL String reads as the
-- empty text.
CREATE TABLE Table_1002_Detail (
    StringID INTEGER NOT NULL CHECK (StringID BETWEEN -2147483648 AND 2147483647 AND StringID <> 0),
    Language TEXT NOT NULL,
    String TEXT,
    PRIMARY KEY (StringID, Language)
);

-- Install packages, any number per application (none is fine). Sizes are
-- bytes; the meaning of InstallMethod is the host's (the module keeps its
-- low 8 bits). A NULL Language marks a package for every language.
CREATE TABLE Table_1001_Detail_Ext (
    ApplicationID INTEGER NOT NULL CHECK (ApplicationID BETWEEN -2147483648 AND 2147483647),
    Language TEXT,
    Size INTEGER,
    InstallMethod INTEGER,
    PackageURL TEXT,
    InstallSize INTEGER,
    ConfigString TEXT
);
CREATE INDEX Table_1001_Detail_Ext_ApplicationID ON Table_1001_Detail_Ext (ApplicationID);
-- [end]
