// The sample catalogue built into the kit, for trying the module without any
// file and for end-to-end tests. Its data is sample_catalogue.sql beside the
// kit's sources; the constants below describe it, and the kit's tests check
// that the data holds what they say.
//
//   SqliteDatabase* db = nullptr;
//   OpenSampleCatalogue(kSampleDetailTableNumber, OpenMode::ReadOnly, &db, &error);
#pragma once

#include <cstdint>
#include <string>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/sqlite_database.h"

namespace appdetail::hostkit {

// The sample's inserts, to run after CatalogueSchemaSql with the same
// number; empty for a number that IsUsableDetailTableNumber refuses.
std::string SampleCatalogueSql(int32_t detailTableNumber = kSampleDetailTableNumber);

// Builds schema and sample in a private in-memory catalogue (see
// SqliteDatabase::OpenMemory; ReadOnly makes it query-only). Results as
// OpenMemory, and E_INVALIDARG for a number IsUsableDetailTableNumber
// refuses, with *database null and *error saying why.
HRESULT OpenSampleCatalogue(int32_t detailTableNumber, OpenMode mode, SqliteDatabase** database,
                            std::string* error) noexcept;

namespace sample {

// Every application, in ID order; each has a detail row.
constexpr int32_t kApplicationIds[] = {3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009, 3010, 3011, 3012};
constexpr const char* kLanguages[] = {"en-US", "de-DE", "fr-FR"};

// Applications with no row in the package table.
constexpr int32_t kApplicationsWithoutPackages[] = {3011, 3012};
constexpr int32_t kPackageCount = 17;
// 3001 has one package per language, listed en-US, de-DE, fr-FR.
constexpr int32_t kApplicationWithThreePackages = 3001;
// 3004's packages exceed 4 GiB, to show 64-bit sizes.
constexpr int32_t kApplicationWithLargePackages = 3004;

// Texts a detail row refers to that the string table lacks in a language.
struct MissingText {
    int32_t applicationId;
    const char* column;  // "Name", "Company" or "Description"
    int32_t stringId;
    const char* language;
};
constexpr MissingText kMissingTexts[] = {
    {3008, "Name", 108, "de-DE"},
    {3004, "Description", 204, "fr-FR"},
    {3007, "Description", 207, "fr-FR"},
};

// A string row that exists with a NULL String: it reads as the empty text.
constexpr MissingText kNullText = {3010, "Description", 210, "fr-FR"};
// Description string ID 0 (no text) and a NULL ReleaseDate.
constexpr int32_t kApplicationWithoutDescription = 3012;
constexpr int32_t kApplicationWithoutReleaseDate = 3012;
// A NULL IconURL.
constexpr int32_t kApplicationWithoutIcon = 3011;
// A ReleaseDate stored as a REAL OLE date (44927.5 = 2023-01-01 12:00) and
// one as INTEGER Unix seconds (1688169600 = 2023-07-01 00:00 UTC); the rest
// are ISO-8601 text.
constexpr int32_t kApplicationWithOleDate = 3003;
constexpr int32_t kApplicationWithUnixDate = 3004;

}  // namespace sample
}  // namespace appdetail::hostkit
