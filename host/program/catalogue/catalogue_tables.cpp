#include "catalogue/catalogue_tables.h"

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/record_fields.h"

namespace appdetail::host {
namespace {

using hostkit::ColumnReader;

template <class Fields>
void AddFieldColumns(std::vector<CatalogueColumn>& columns, const Fields& fields) {
    hostkit::ForEachField(fields, [&](const auto& field) {
        bool known = false;
        for (const CatalogueColumn& column : columns) known = known || column.name == field.column;
        if (!known) columns.push_back({field.column, field.reader, true});
    });
}

}  // namespace

std::vector<CatalogueTable> CatalogueTables(int32_t detailTableNumber) {
    CatalogueTable details{hostkit::DetailTableName(detailTableNumber), "application details", "applications", {},
                           "ApplicationID", {"ApplicationID"}, {"ApplicationID"}};
    AddFieldColumns(details.columns, hostkit::kApplicationFields<std::string>);

    CatalogueTable strings{hostkit::DetailTableName(hostkit::kStringTableNumber), "localized strings", "strings",
                           {{"StringID", ColumnReader::Int32, false},
                            {"Language", ColumnReader::Text, false},
                            {"String", ColumnReader::Text, true}},
                           "StringID", {"StringID", "Language"}, {"StringID", "Language"}};

    CatalogueTable packages{"Table_1001_Detail_Ext", "install packages", "packages",
                            {{"ApplicationID", ColumnReader::Int32, false}},
                            "ApplicationID", {"ApplicationID"}, {}};
    AddFieldColumns(packages.columns, hostkit::kPackageFields<std::string>);
    return {std::move(details), std::move(strings), std::move(packages)};
}

}  // namespace appdetail::host
