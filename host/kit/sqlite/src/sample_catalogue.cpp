/*
 * Builds the sample catalogue's script for a detail table number and opens it as an in-memory
 * database.
 */
#include "appdetail/hostkit/sample_catalogue.h"

#include "embedded_sql.h"

namespace appdetail::hostkit {

std::string SampleCatalogueSql(int32_t detailTableNumber) {
    if (!IsUsableDetailTableNumber(detailTableNumber)) return std::string();
    return WithDetailTableNumber(kSampleTemplate, detailTableNumber);
}

HRESULT OpenSampleCatalogue(int32_t detailTableNumber, OpenMode mode, SqliteDatabase** database,
                            std::string* error) noexcept {
    if (database != nullptr) *database = nullptr;
    try {
        // Checked before the scripts are built, as SampleCatalogueSql answers a bad number with an
        // empty text and no reason.
        if (!IsUsableDetailTableNumber(detailTableNumber)) {
            if (error != nullptr)
                *error = "detail table number " + std::to_string(detailTableNumber) +
                         " cannot name a detail table (negative, or the string table's 1002)";
            return E_INVALIDARG;
        }
        const std::string script = CatalogueSchemaSql(detailTableNumber) + SampleCatalogueSql(detailTableNumber);
        // OpenMemory runs the whole script before it turns on query_only, so a read-only mode does
        // not stop the build.
        return SqliteDatabase::OpenMemory(script.c_str(), mode, database, error);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace appdetail::hostkit
