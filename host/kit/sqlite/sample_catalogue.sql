-- A small sample catalogue, run after catalogue_schema.sql. "{detail}" is the
-- detail table number. Everything here is invented.
--
-- Twelve applications (IDs 3001-3012) from four publishers, with texts in
-- en-US, de-DE and fr-FR, except where a text is missing on purpose:
--   - de-DE has no name for 3008 (string 108);
--   - fr-FR has no description for 3004 (string 204) nor 3007 (string 207);
--   - fr-FR holds a NULL description for 3010 (string 210): an empty text;
--   - 3012 has no description at all (string ID 0).
-- 3011 and 3012 have no packages; 3011 has a NULL IconURL, 3012 a NULL
-- ReleaseDate. Free applications have a NULL Price and PriceUnit.
-- Release dates come in the three forms the host kit reads: ISO-8601 text
-- (most), a REAL OLE Automation date (3003) and INTEGER Unix seconds (3004).
-- Packages: 17, with 3001 in all three languages and 3004 above 4 GiB; a
-- NULL Language marks a package for every language (3003, 3005, 3010); 3003
-- and 3006 have a NULL ConfigString, 3010 an empty one.
-- InstallMethod: 1 Windows Installer package, 2 setup program, 3 archive.

INSERT INTO Table_{detail}_Detail
    (ApplicationID, Name, Company, Version, IconURL, ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL)
VALUES
    (3001, 101, 1, '4.2.1', 'https://cdn.example.com/icons/3001.png', '2023-04-18', 3, 201, 'USD', 4.99,
     'https://catalogue.example.com/apps/3001'),
    (3002, 102, 2, '2.0.3', 'https://cdn.example.com/icons/3002.png', '2022-11-02T09:30:00Z', 1, 202, 'USD', 29.0,
     'https://catalogue.example.com/apps/3002'),
    (3003, 103, 4, '1.8', 'https://cdn.example.com/icons/3003.png', 44927.5, 7, 203, 'EUR', 9.99,
     'https://catalogue.example.com/apps/3003'),
    (3004, 104, 4, '7.1.0', 'https://cdn.example.com/icons/3004.png', 1688169600, 2, 204, 'USD', 14.99,
     'https://catalogue.example.com/apps/3004'),
    (3005, 105, 3, '3.3', 'https://cdn.example.com/icons/3005.png', '2021-09-14', 9, 205, NULL, NULL,
     'https://catalogue.example.com/apps/3005'),
    (3006, 106, 2, '0.9.7', 'https://cdn.example.com/icons/3006.png', '2024-02-29', 5, 206, 'USD', 12.5,
     'https://catalogue.example.com/apps/3006'),
    (3007, 107, 1, '11.0.2', 'https://cdn.example.com/icons/3007.png', '2023-10-05 14:45', 4, 207, 'EUR', 49.0,
     'https://catalogue.example.com/apps/3007'),
    (3008, 108, 3, '5.4', 'https://cdn.example.com/icons/3008.png', '2022-06-21', 6, 208, NULL, NULL,
     'https://catalogue.example.com/apps/3008'),
    (3009, 109, 1, '2.6.0', 'https://cdn.example.com/icons/3009.png', '2020-03-03', 8, 209, 'EUR', 19.99,
     'https://catalogue.example.com/apps/3009'),
    (3010, 110, 4, '1.0', 'https://cdn.example.com/icons/3010.png', '2019-12-24', 11, 210, NULL, NULL,
     'https://catalogue.example.com/apps/3010'),
    (3011, 111, 2, '3.1.4', NULL, '2024-05-10', 10, 211, 'USD', 5.99,
     'https://catalogue.example.com/apps/3011'),
    (3012, 112, 3, '0.1 beta', 'https://cdn.example.com/icons/3012.png', NULL, 12, 0, NULL, NULL,
     'https://catalogue.example.com/apps/3012');

INSERT INTO Table_1002_Detail (StringID, Language, String) VALUES
    -- Publishers
    (1, 'en-US', 'Lindqvist Software'), (1, 'de-DE', 'Lindqvist Software'), (1, 'fr-FR', 'Lindqvist Software'),
    (2, 'en-US', 'Brightwater Labs'), (2, 'de-DE', 'Brightwater Labs'), (2, 'fr-FR', 'Brightwater Labs'),
    (3, 'en-US', 'Atelier Moreau'), (3, 'de-DE', 'Atelier Moreau'), (3, 'fr-FR', 'Atelier Moreau'),
    (4, 'en-US', 'Kestrel Systems'), (4, 'de-DE', 'Kestrel Systems GmbH'), (4, 'fr-FR', 'Kestrel Systems'),
    -- Names
    (101, 'en-US', 'Quill Notes'), (101, 'de-DE', 'Quill Notizen'), (101, 'fr-FR', 'Quill Notes'),
    (102, 'en-US', 'Harbor Photo'), (102, 'de-DE', 'Harbor Foto'), (102, 'fr-FR', 'Harbor Photo'),
    (103, 'en-US', 'Tally Budget'), (103, 'de-DE', 'Tally Haushaltsbuch'), (103, 'fr-FR', 'Tally Budget'),
    (104, 'en-US', 'Atlas Maps Offline'), (104, 'de-DE', 'Atlas Karten Offline'),
    (104, 'fr-FR', 'Atlas Cartes hors ligne'),
    (105, 'en-US', 'Cadence Metronome'), (105, 'de-DE', 'Cadence Metronom'), (105, 'fr-FR', 'Cadence Métronome'),
    (106, 'en-US', 'Pixel Forge'), (106, 'de-DE', 'Pixel Forge'), (106, 'fr-FR', 'Pixel Forge'),
    (107, 'en-US', 'Ledger Pro'), (107, 'de-DE', 'Ledger Pro'), (107, 'fr-FR', 'Ledger Pro'),
    (108, 'en-US', 'Sonar Podcast Player'), (108, 'fr-FR', 'Sonar Lecteur de podcasts'),
    (109, 'en-US', 'Fjord Backup'), (109, 'de-DE', 'Fjord Datensicherung'), (109, 'fr-FR', 'Fjord Sauvegarde'),
    (110, 'en-US', 'Marble Chess'), (110, 'de-DE', 'Marmor-Schach'), (110, 'fr-FR', 'Échecs Marbre'),
    (111, 'en-US', 'Beacon VPN Client'), (111, 'de-DE', 'Beacon VPN-Client'), (111, 'fr-FR', 'Client VPN Beacon'),
    (112, 'en-US', 'Lumen Reader'), (112, 'de-DE', 'Lumen Leser'), (112, 'fr-FR', 'Lumen Liseuse'),
    -- Descriptions
    (201, 'en-US', 'Fast notes with tags, full-text search and sync across devices.'),
    (201, 'de-DE', 'Schnelle Notizen mit Schlagwörtern, Volltextsuche und Abgleich über alle Geräte.'),
    (201, 'fr-FR', 'Des notes rapides avec étiquettes, recherche plein texte et synchronisation.'),
    (202, 'en-US', 'A photo editor with layers, RAW development and batch export.'),
    (202, 'de-DE', 'Bildbearbeitung mit Ebenen, RAW-Entwicklung und Stapelexport.'),
    (202, 'fr-FR', 'Un éditeur photo avec calques, développement RAW et export par lots.'),
    (203, 'en-US', 'Track spending, plan budgets and see where the money goes.'),
    (203, 'de-DE', 'Ausgaben erfassen, Budgets planen und sehen, wohin das Geld fließt.'),
    (203, 'fr-FR', 'Suivez vos dépenses, planifiez vos budgets et voyez où va l''argent.'),
    (204, 'en-US', 'Maps, routes and points of interest without a connection.'),
    (204, 'de-DE', 'Karten, Routen und Sehenswürdigkeiten ohne Verbindung.'),
    (205, 'en-US', 'A precise metronome with accents, subdivisions and set lists.'),
    (205, 'de-DE', 'Ein präzises Metronom mit Akzenten, Unterteilungen und Setlisten.'),
    (205, 'fr-FR', 'Un métronome précis avec accents, subdivisions et listes de morceaux.'),
    (206, 'en-US', 'Draw pixel art and animate sprites frame by frame.'),
    (206, 'de-DE', 'Pixelkunst zeichnen und Sprites Bild für Bild animieren.'),
    (206, 'fr-FR', 'Dessinez du pixel art et animez des sprites image par image.'),
    (207, 'en-US', 'Invoices, quotes and bookkeeping for small businesses.'),
    (207, 'de-DE', 'Rechnungen, Angebote und Buchhaltung für kleine Betriebe.'),
    (208, 'en-US', 'Subscribe to podcasts, download episodes and listen offline.'),
    (208, 'de-DE', 'Podcasts abonnieren, Folgen laden und offline hören.'),
    (208, 'fr-FR', 'Abonnez-vous à des podcasts et écoutez les épisodes hors ligne.'),
    (209, 'en-US', 'Scheduled, encrypted backups to disk or network storage.'),
    (209, 'de-DE', 'Geplante, verschlüsselte Sicherungen auf Festplatte oder Netzwerkspeicher.'),
    (209, 'fr-FR', 'Des sauvegardes planifiées et chiffrées sur disque ou sur le réseau.'),
    (210, 'en-US', 'Chess against the computer at twelve levels, with puzzles.'),
    (210, 'de-DE', 'Schach gegen den Computer in zwölf Stufen, mit Aufgaben.'),
    (210, 'fr-FR', NULL),
    (211, 'en-US', 'Connect to your company network securely from anywhere.'),
    (211, 'de-DE', 'Sicher von überall mit dem Firmennetz verbinden.'),
    (211, 'fr-FR', 'Connectez-vous en toute sécurité au réseau de votre entreprise.');

INSERT INTO Table_1001_Detail_Ext
    (ApplicationID, Language, Size, InstallMethod, PackageURL, InstallSize, ConfigString)
VALUES
    (3001, 'en-US', 48234496, 1, 'https://downloads.example.com/quill-notes/4.2.1/QuillNotes-en-US.msi', 131072000,
     '/qn REBOOT=ReallySuppress'),
    (3001, 'de-DE', 48496640, 1, 'https://downloads.example.com/quill-notes/4.2.1/QuillNotes-de-DE.msi', 131596288,
     '/qn REBOOT=ReallySuppress'),
    (3001, 'fr-FR', 48431104, 1, 'https://downloads.example.com/quill-notes/4.2.1/QuillNotes-fr-FR.msi', 131465216,
     '/qn REBOOT=ReallySuppress'),
    (3002, 'en-US', 156237824, 2, 'https://downloads.example.com/harbor-photo/2.0.3/HarborPhotoSetup-en-US.exe',
     412090368, '/S'),
    (3002, 'de-DE', 156499968, 2, 'https://downloads.example.com/harbor-photo/2.0.3/HarborPhotoSetup-de-DE.exe',
     412614656, '/S'),
    (3003, NULL, 12582912, 3, 'https://downloads.example.com/tally-budget/1.8/TallyBudget.zip', 25165824, NULL),
    (3004, 'en-US', 5368709120, 2, 'https://downloads.example.com/atlas-maps/7.1.0/AtlasMapsSetup-en-US.exe',
     6442450944, '/silent /maps=north-america'),
    (3004, 'de-DE', 4294967296, 2, 'https://downloads.example.com/atlas-maps/7.1.0/AtlasMapsSetup-de-DE.exe',
     5368709120, '/silent /maps=europe'),
    (3004, 'fr-FR', 4294967296, 2, 'https://downloads.example.com/atlas-maps/7.1.0/AtlasMapsSetup-fr-FR.exe',
     5368709120, '/silent /maps=europe'),
    (3005, NULL, 8388608, 1, 'https://downloads.example.com/cadence/3.3/Cadence.msi', 20971520, '/qn'),
    (3006, 'en-US', 20000000, 3, 'https://downloads.example.com/pixel-forge/0.9.7/PixelForge-en-US.zip', 45000000,
     NULL),
    (3007, 'en-US', 73400320, 1, 'https://downloads.example.com/ledger-pro/11.0.2/LedgerPro-en-US.msi', 209715200,
     '/qn ADDLOCAL=ALL'),
    (3007, 'de-DE', 73662464, 1, 'https://downloads.example.com/ledger-pro/11.0.2/LedgerPro-de-DE.msi', 210239488,
     '/qn ADDLOCAL=ALL'),
    (3008, 'en-US', 31457280, 2, 'https://downloads.example.com/sonar/5.4/SonarSetup-en-US.exe', 94371840,
     '/VERYSILENT'),
    (3008, 'fr-FR', 31719424, 2, 'https://downloads.example.com/sonar/5.4/SonarSetup-fr-FR.exe', 94896128,
     '/VERYSILENT'),
    (3009, 'en-US', 26214400, 1, 'https://downloads.example.com/fjord-backup/2.6.0/FjordBackup-en-US.msi', 62914560,
     '/qn'),
    (3010, NULL, 5242880, 3, 'https://downloads.example.com/marble-chess/1.0/MarbleChess.zip', 10485760, '');
