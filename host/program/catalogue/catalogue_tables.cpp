/*
 * Describes the catalogue's tables as plain data, which import, export and the document reader
 * walk by position. The details table takes all its columns from the field table; the package
 * table starts with its key and has the field columns appended; the string table is spelled out by
 * hand. The order of the returned tables is the order in which export writes them.
 */
#include "catalogue/catalogue_tables.h"

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/reader_rules.h"
#include "appdetail/hostkit/record_fields.h"

namespace appdetail::host {
namespace {

using hostkit::Reader;

constexpr const char* kApplicationId = "an application ID";

// What a column the module reads holds, from how it reads it.
std::string KindOf(Reader reader, bool localized) {
    // Asked first, because the reader alone does not tell that the stored value points into
    // another table.
    if (localized) return "a string ID into \"strings\"";
    if (reader == Reader::GetInt64) return "an 8-byte integer";
    return hostkit::RulesOf(reader).reads;
}

// Appends one column for each column name not yet in the list, in the order of the fields. When
// several fields read the same column, the first decides its reader and kind; a key already in the
// list keeps its own entry, with `read` false.
template <class Fields>
void AddFieldColumns(std::vector<CatalogueColumn>& columns, const Fields& fields) {
    hostkit::ForEachField(fields, [&](const auto& field) {
        bool known = false;
        for (const CatalogueColumn& column : columns) known = known || column.name == field.columnName();
        if (!known)
            columns.push_back({field.columnName(), field.reader(), true, KindOf(field.reader(), field.localized())});
    });
}

}  // namespace

std::vector<CatalogueTable> CatalogueTables(int32_t detailTableNumber) {
    CatalogueTable details{hostkit::DetailTableName(detailTableNumber),
                           "application details",
                           "applications",
                           {},
                           "ApplicationID",
                           {"ApplicationID"},
                           {"ApplicationID"},
                           hostkit::DetailProbe(detailTableNumber)};
    AddFieldColumns(details.columns, hostkit::kApplicationFields<std::string>);
    // Relies on the field table beginning with the ID; with another field in front, the wrong
    // column would get this label.
    details.columns.front().kind = kApplicationId;  // the record's own ID, the table's key

    // StringID alone may repeat, once per language; only the pair with Language is unique. Both
    // are merely compared, so their `read` is false.
    CatalogueTable strings{hostkit::StringTableName(),
                           "localized strings",
                           "strings",
                           {{"StringID", Reader::GetInt32, false, "a string ID"},
                            {"Language", Reader::GetString, false, "a language tag"},
                            {"String", Reader::GetString, true, "a text"}},
                           "StringID",
                           {"StringID", "Language"},
                           {"StringID", "Language"},
                           hostkit::DetailProbe(hostkit::kStringTableNumber)};

    // No unique columns, as an application may have several packages. Together with the single
    // index column, this makes export consider writing the table by look-up.
    CatalogueTable packages{hostkit::PackageTableName(),
                            "install packages",
                            "packages",
                            {{"ApplicationID", Reader::GetInt32, false, kApplicationId}},
                            "ApplicationID",
                            {"ApplicationID"},
                            {},
                            hostkit::PackageProbe()};
    AddFieldColumns(packages.columns, hostkit::kPackageFields<std::string>);
    return {std::move(details), std::move(strings), std::move(packages)};
}

}  // namespace appdetail::host
