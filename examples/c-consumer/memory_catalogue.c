#include "memory_catalogue.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "memory_recordset.h"

// Name, Company and Description hold string IDs into the string table.
static const Cell kQuill[] = {
    INT_CELL("ApplicationID", 3001), INT_CELL("OrderIndex", 1), REAL_CELL("ReleaseDate", 45034.0),
    REAL_CELL("Price", 4.99), TEXT_CELL("Version", "4.2.1"),
    TEXT_CELL("IconURL", "https://cdn.example.com/icons/3001.png"), TEXT_CELL("PriceUnit", "USD"),
    TEXT_CELL("DetailURL", "https://catalogue.example.com/apps/3001"),
    INT_CELL("Name", 101), INT_CELL("Company", 201), INT_CELL("Description", 301), END_OF_ROW};
static const Cell kLedger[] = {
    INT_CELL("ApplicationID", 3008), INT_CELL("OrderIndex", 2), REAL_CELL("ReleaseDate", 45200.5),
    REAL_CELL("Price", 0.0), TEXT_CELL("Version", "1.0"), TEXT_CELL("IconURL", NULL), TEXT_CELL("PriceUnit", "USD"),
    TEXT_CELL("DetailURL", "https://catalogue.example.com/apps/3008"),
    INT_CELL("Name", 108), INT_CELL("Company", 201), INT_CELL("Description", 0), END_OF_ROW};
static const Cell* const kApplications[] = {kQuill, kLedger};

static const Cell kQuillDe[] = {
    INT_CELL("ApplicationID", 3001), INT_CELL("Size", 48234496), INT_CELL("InstallMethod", 1),
    TEXT_CELL("Language", "de-DE"), TEXT_CELL("PackageURL", "https://cdn.example.com/3001/de.msi"),
    INT_CELL("InstallSize", 131072000), TEXT_CELL("ConfigString", "/quiet"), END_OF_ROW};
static const Cell kQuillEn[] = {
    INT_CELL("ApplicationID", 3001), INT_CELL("Size", 47185920), INT_CELL("InstallMethod", 1),
    TEXT_CELL("Language", "en-US"), TEXT_CELL("PackageURL", "https://cdn.example.com/3001/en.msi"),
    INT_CELL("InstallSize", 129761280), TEXT_CELL("ConfigString", "/quiet"), END_OF_ROW};
static const Cell kLedgerAll[] = {  // above 4 GiB: the 64-bit sizes arrive whole
    INT_CELL("ApplicationID", 3008), INT_CELL("Size", 5368709120), INT_CELL("InstallMethod", 2),
    TEXT_CELL("Language", "*"), TEXT_CELL("PackageURL", "https://cdn.example.com/3008/setup.exe"),
    INT_CELL("InstallSize", 6442450944), TEXT_CELL("ConfigString", NULL), END_OF_ROW};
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
static void AddMatchingRows(MemoryRecordset* recordset, const Cell* const* table, size_t tableRows,
                            const char* column, int64_t value, const char* language) {
    wchar16 name[32];
    wchar16 languageColumn[] = {'L', 'a', 'n', 'g', 'u', 'a', 'g', 'e', 0};
    size_t i = 0;
    for (; column[i] != 0 && i + 1 < sizeof(name) / sizeof(name[0]); ++i) name[i] = (wchar16)column[i];
    name[i] = 0;
    for (size_t row = 0; row < tableRows && recordset->rowCount < kMaxRows; ++row) {
        const Cell* key = FindCell(table[row], name);
        if (key == NULL || key->integer != value) continue;
        if (language != NULL) {
            const Cell* rowLanguage = FindCell(table[row], languageColumn);
            if (rowLanguage == NULL || strcmp(rowLanguage->text, language) != 0) continue;
        }
        recordset->rows[recordset->rowCount++] = table[row];
    }
}

// ---- the database ----

typedef struct MemoryCatalogue {
    IHostDatabase iface;
    ULONG references;
    int* closed;
} MemoryCatalogue;

static ULONG APPDETAIL_CALL CatalogueAddRef(IHostDatabase* This) { return ++((MemoryCatalogue*)This)->references; }

static ULONG APPDETAIL_CALL CatalogueRelease(IHostDatabase* This) {
    MemoryCatalogue* self = (MemoryCatalogue*)This;
    const ULONG left = --self->references;
    if (left == 0) {
        if (self->closed != NULL) *self->closed = 1;
        free(self);
    }
    return left;
}

static HRESULT APPDETAIL_CALL CatalogueNotImplemented(IHostDatabase* This) {
    (void)This;
    return E_NOTIMPL;
}

// Fills the recordset for one statement; 0 for a statement it does not know.
static int Answer(const char* sql, MemoryRecordset* recordset) {
    char table[40];
    char language[16];
    int number = 0;
    int id = 0;
    const char* probedName = strstr(sql, "name = '");
    if (strstr(sql, "FROM sqlite_master") != NULL && probedName != NULL) {
        char detailTable[40];
        sprintf(detailTable, "Table_%d_Detail'", (int)kMemoryDetailTableNumber);
        probedName += strlen("name = '");
        const int present = strncmp(probedName, detailTable, strlen(detailTable)) == 0 ||
                            strncmp(probedName, "Table_1001_Detail_Ext'", strlen("Table_1001_Detail_Ext'")) == 0;
        const Cell count[2] = {INT_CELL("count", present), END_OF_ROW};
        memcpy(recordset->count, count, sizeof count);
        recordset->rows[0] = recordset->count;
        recordset->rowCount = 1;
        return 1;
    }
    if (sscanf(sql, "SELECT * FROM Table_1002_Detail WHERE StringID = %d AND Language = '%15[^']'", &id,
               language) == 2) {
        const Cell* strings[sizeof(kStrings) / sizeof(kStrings[0])];
        for (size_t i = 0; i < sizeof(kStrings) / sizeof(kStrings[0]); ++i) strings[i] = kStrings[i];
        AddMatchingRows(recordset, strings, sizeof(kStrings) / sizeof(kStrings[0]), "StringID", id, language);
        return 1;
    }
    if (sscanf(sql, "SELECT * FROM %39s where ApplicationID = %d", table, &id) != 2) return 0;
    if (strcmp(table, "Table_1001_Detail_Ext") == 0) {
        AddMatchingRows(recordset, kPackages, sizeof(kPackages) / sizeof(kPackages[0]), "ApplicationID", id, NULL);
        return 1;
    }
    if (sscanf(table, "Table_%d_Detail", &number) == 1 && number == kMemoryDetailTableNumber) {
        AddMatchingRows(recordset, kApplications, sizeof(kApplications) / sizeof(kApplications[0]), "ApplicationID",
                        id, NULL);
        return 1;
    }
    return 0;
}

static HRESULT APPDETAIL_CALL CatalogueExecuteQuery(IHostDatabase* This, const wchar16* sql,
                                                    IHostRecordset** recordset) {
    (void)This;
    if (sql == NULL || recordset == NULL) return E_POINTER;
    char narrow[1024];
    size_t i = 0;
    for (; sql[i] != 0 && i + 1 < sizeof(narrow); ++i) narrow[i] = sql[i] < 128 ? (char)sql[i] : '?';
    narrow[i] = 0;
    MemoryRecordset* answer = NewMemoryRecordset();
    if (answer == NULL) return E_OUTOFMEMORY;
    if (!Answer(narrow, answer)) {
        fprintf(stderr, "c-consumer: statement not known: %s\n", narrow);
        IHostRecordset_Release(&answer->iface);
        return E_FAIL;
    }
    *recordset = &answer->iface;
    return S_OK;
}

static const IHostDatabaseVtbl kCatalogueVtbl = {
    CatalogueAddRef, CatalogueRelease, CatalogueNotImplemented, CatalogueNotImplemented, CatalogueNotImplemented,
    CatalogueNotImplemented, CatalogueNotImplemented, CatalogueNotImplemented, CatalogueNotImplemented,
    CatalogueExecuteQuery,
};

IHostDatabase* CreateMemoryCatalogue(int* closed) {
    MemoryCatalogue* catalogue = (MemoryCatalogue*)calloc(1, sizeof(MemoryCatalogue));
    if (catalogue == NULL) return NULL;
    catalogue->iface.lpVtbl = &kCatalogueVtbl;
    catalogue->references = 1;
    catalogue->closed = closed;
    return &catalogue->iface;
}
