/*
 * Static arrays of cells serve as the tables, and a statement is answered by collecting pointers
 * to the rows that match it. CatalogueExecuteQuery creates an empty recordset, Answer lets
 * MatchStatement classify the text and fills in the rows, and the recordset then passes to the
 * caller with its one reference. Table rows are shared, not copied, so a recordset does not depend
 * on the catalogue that produced it. The catalogue itself keeps only a reference count and the
 * flag it raises when that count reaches zero.
 */
#include "memory_catalogue.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "memory_recordset.h"
#include "statement_matcher.h"

// Name, Company and Description hold string IDs into the string table.
static const Cell kQuill[] = {INT_CELL("ApplicationID", 3001),
                              INT_CELL("OrderIndex", 1),
                              REAL_CELL("ReleaseDate", 45034.0),
                              REAL_CELL("Price", 4.99),
                              TEXT_CELL("Version", "4.2.1"),
                              TEXT_CELL("IconURL", "https://cdn.example.com/icons/3001.png"),
                              TEXT_CELL("PriceUnit", "USD"),
                              TEXT_CELL("DetailURL", "https://catalogue.example.com/apps/3001"),
                              INT_CELL("Name", 101),
                              INT_CELL("Company", 201),
                              INT_CELL("Description", 301),
                              END_OF_ROW};
// Covers the absent values: the NULL IconURL makes RecordsetGetString answer E_HOSTDB_NULLVALUE,
// and Description 0 matches no StringID in kStrings, so looking it up gives an empty recordset.
static const Cell kLedger[] = {INT_CELL("ApplicationID", 3008),
                               INT_CELL("OrderIndex", 2),
                               REAL_CELL("ReleaseDate", 45200.5),
                               REAL_CELL("Price", 0.0),
                               TEXT_CELL("Version", "1.0"),
                               TEXT_CELL("IconURL", NULL),
                               TEXT_CELL("PriceUnit", "USD"),
                               TEXT_CELL("DetailURL", "https://catalogue.example.com/apps/3008"),
                               INT_CELL("Name", 108),
                               INT_CELL("Company", 201),
                               INT_CELL("Description", 0),
                               END_OF_ROW};
static const Cell* const kApplications[] = {kQuill, kLedger};

static const Cell kQuillDe[] = {INT_CELL("ApplicationID", 3001),
                                INT_CELL("Size", 48234496),
                                INT_CELL("InstallMethod", 1),
                                TEXT_CELL("Language", "de-DE"),
                                TEXT_CELL("PackageURL", "https://cdn.example.com/3001/de.msi"),
                                INT_CELL("InstallSize", 131072000),
                                TEXT_CELL("ConfigString", "/quiet"),
                                END_OF_ROW};
static const Cell kQuillEn[] = {INT_CELL("ApplicationID", 3001),
                                INT_CELL("Size", 47185920),
                                INT_CELL("InstallMethod", 1),
                                TEXT_CELL("Language", "en-US"),
                                TEXT_CELL("PackageURL", "https://cdn.example.com/3001/en.msi"),
                                INT_CELL("InstallSize", 129761280),
                                TEXT_CELL("ConfigString", "/quiet"),
                                END_OF_ROW};
// RecordsetGetInt32 and RecordsetGetUInt32 both answer E_FAIL for these two sizes;
// RecordsetGetInt64 delivers them.
static const Cell kLedgerAll[] = {  // above 4 GiB: the 64-bit sizes arrive whole
    INT_CELL("ApplicationID", 3008),
    INT_CELL("Size", 5368709120),
    INT_CELL("InstallMethod", 2),
    TEXT_CELL("Language", "*"),
    TEXT_CELL("PackageURL", "https://cdn.example.com/3008/setup.exe"),
    INT_CELL("InstallSize", 6442450944),
    TEXT_CELL("ConfigString", NULL),
    END_OF_ROW};
// Rows come back in this order. Application 3001 matches two of them and 3008 one, which makes the
// three packages that main expects.
static const Cell* const kPackages[] = {kQuillDe, kQuillEn, kLedgerAll};

// String 108, the name of 3008, exists in English only.
static const Cell kStrings[][4] = {
    {INT_CELL("StringID", 101), TEXT_CELL("Language", "en-US"), TEXT_CELL("String", "Quill Notes"), END_OF_ROW},
    {INT_CELL("StringID", 101), TEXT_CELL("Language", "de-DE"), TEXT_CELL("String", "Quill Notizen"), END_OF_ROW},
    {INT_CELL("StringID", 108), TEXT_CELL("Language", "en-US"), TEXT_CELL("String", "Ledger Lite"), END_OF_ROW},
    {INT_CELL("StringID", 201), TEXT_CELL("Language", "en-US"), TEXT_CELL("String", "Inkwell Software"), END_OF_ROW},
    {INT_CELL("StringID", 201), TEXT_CELL("Language", "de-DE"), TEXT_CELL("String", "Inkwell GmbH"), END_OF_ROW},
    {INT_CELL("StringID", 301), TEXT_CELL("Language", "de-DE"), TEXT_CELL("String", "Notizen mit Tinte"), END_OF_ROW},
};

// Adds the rows of `table` whose `column` holds `value` (and whose Language is
// `language`, when given).
static void AddMatchingRows(MemoryRecordset* recordset, const Cell* const* table, size_t tableRows, const char* column,
                            int64_t value, const char* language) {
    // FindCell compares against 16-bit text, so the column name is widened first. The buffer takes
    // names of up to 31 characters plus the terminator.
    wchar16 name[32];
    // Spelled out unit by unit because an L"" literal is made of wchar_t, which is 32 bits wide on
    // many platforms.
    wchar16 languageColumn[] = {'L', 'a', 'n', 'g', 'u', 'a', 'g', 'e', 0};
    size_t i = 0;
    for (; column[i] != 0 && i + 1 < sizeof(name) / sizeof(name[0]); ++i) name[i] = (wchar16)column[i];
    name[i] = 0;
    // Stops quietly once the recordset holds kMaxRows rows; a larger table needs a larger
    // kMaxRows.
    for (size_t row = 0; row < tableRows && recordset->rowCount < kMaxRows; ++row) {
        const Cell* key = FindCell(table[row], name);
        // Only the integer member is compared, so `column` must name an integer column.
        if (key == NULL || key->integer != value) continue;
        if (language != NULL) {
            const Cell* rowLanguage = FindCell(table[row], languageColumn);
            // The match is exact and has no fallback language: ID 108 with "de-DE" adds nothing,
            // while 108 with "en-US" adds one row.
            if (rowLanguage == NULL || strcmp(rowLanguage->text, language) != 0) continue;
        }
        recordset->rows[recordset->rowCount++] = table[row];
    }
}

// ---- the database ----

typedef struct MemoryCatalogue {
    // Must stay the first member: the methods cast the interface pointer straight back to
    // MemoryCatalogue.
    IHostDatabase iface;
    ULONG references;
    // Belongs to the caller and must outlive the catalogue; may be NULL.
    int* closed;
} MemoryCatalogue;

static ULONG APPDETAIL_CALL CatalogueAddRef(IHostDatabase* This) {
    return ++((MemoryCatalogue*)This)->references;
}

static ULONG APPDETAIL_CALL CatalogueRelease(IHostDatabase* This) {
    MemoryCatalogue* self = (MemoryCatalogue*)This;
    const ULONG left = --self->references;
    if (left == 0) {
        // The flag is written before the free because the pointer to it lives in the object.
        if (self->closed != NULL) *self->closed = 1;
        free(self);
    }
    return left;
}

// Fills the table slots that this catalogue does not support, so that calling one gives an error
// code instead of jumping through a null pointer.
static HRESULT APPDETAIL_CALL CatalogueNotImplemented(IHostDatabase* This) {
    (void)This;
    return E_NOTIMPL;
}

// Fills the recordset for one statement; 0 for a statement it does not know.
static int Answer(const wchar16* sql, MemoryRecordset* recordset) {
    MatchedStatement statement;
    switch (MatchStatement(sql, &statement)) {
        case kDetailProbe:
        case kPackageProbe: {
            // A probe is answered with a count of 1 or 0. Detail table 7 gives 1 and any other
            // number 0, while the package table is always reported present.
            const int present = statement.kind == kPackageProbe || statement.table == kMemoryDetailTableNumber;
            const Cell count[2] = {INT_CELL("count", present), END_OF_ROW};
            // The row is built at run time in a local array, so it is copied into the recordset.
            // rows[0] then points at storage that lives exactly as long as the recordset does.
            memcpy(recordset->count, count, sizeof count);
            recordset->rows[0] = recordset->count;
            recordset->rowCount = 1;
            return 1;
        }
        case kStringLookup: {
            // kStrings is an array of arrays, but AddMatchingRows wants an array of row pointers.
            // This local list may go out of scope afterwards, since the recordset keeps the
            // pointers to the static rows and not the list.
            const Cell* strings[sizeof(kStrings) / sizeof(kStrings[0])];
            for (size_t i = 0; i < sizeof(kStrings) / sizeof(kStrings[0]); ++i) strings[i] = kStrings[i];
            AddMatchingRows(recordset, strings, sizeof(kStrings) / sizeof(kStrings[0]), "StringID", statement.id,
                            statement.language);
            return 1;
        }
        case kPackageRows:
            // An ID without rows is still a known statement: the answer is an empty recordset and
            // S_OK, as for application 9999 in the detail case below.
            AddMatchingRows(recordset, kPackages, sizeof(kPackages) / sizeof(kPackages[0]), "ApplicationID",
                            statement.id, NULL);
            return 1;
        case kDetailRows:
            // Unlike the probe, which answers 0 for another table, reading rows from one counts as
            // an unknown statement and ends in E_FAIL.
            if (statement.table != kMemoryDetailTableNumber) return 0;
            AddMatchingRows(recordset, kApplications, sizeof(kApplications) / sizeof(kApplications[0]), "ApplicationID",
                            statement.id, NULL);
            return 1;
        default: return 0;
    }
}

static HRESULT APPDETAIL_CALL CatalogueExecuteQuery(IHostDatabase* This, const wchar16* sql,
                                                    IHostRecordset** recordset) {
    (void)This;
    if (sql == NULL || recordset == NULL) return E_POINTER;
    // A narrowed copy for the error message only, cut at 1023 characters with '?' for anything
    // outside ASCII. Matching works on the full 16-bit text.
    char narrow[1024];
    size_t i = 0;
    for (; sql[i] != 0 && i + 1 < sizeof(narrow); ++i) narrow[i] = sql[i] < 128 ? (char)sql[i] : '?';
    narrow[i] = 0;
    MemoryRecordset* answer = NewMemoryRecordset();
    if (answer == NULL) return E_OUTOFMEMORY;
    if (!Answer(sql, answer)) {
        fprintf(stderr, "c-consumer: statement not known: %s\n", narrow);
        // Drops the only reference, which frees the recordset; *recordset is left untouched on
        // every failure.
        IHostRecordset_Release(&answer->iface);
        return E_FAIL;
    }
    *recordset = &answer->iface;
    return S_OK;
}

// The initialisers are positional, so their order must follow the method order of IHostDatabase.
static const IHostDatabaseVtbl kCatalogueVtbl = {
    CatalogueAddRef,         CatalogueRelease,        CatalogueNotImplemented, CatalogueNotImplemented,
    CatalogueNotImplemented, CatalogueNotImplemented, CatalogueNotImplemented, CatalogueNotImplemented,
    CatalogueNotImplemented, CatalogueExecuteQuery,
};

// *closed is written only by the last Release, so the caller has to set it to 0 beforehand to be
// able to tell the difference.
IHostDatabase* CreateMemoryCatalogue(int* closed) {
    MemoryCatalogue* catalogue = (MemoryCatalogue*)calloc(1, sizeof(MemoryCatalogue));
    if (catalogue == NULL) return NULL;
    catalogue->iface.lpVtbl = &kCatalogueVtbl;
    catalogue->references = 1;
    catalogue->closed = closed;
    return &catalogue->iface;
}
