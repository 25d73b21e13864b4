#include "catalogue/catalogue_tables.h"

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/record_fields.h"

namespace appdetail::host {
namespace {

using hostkit::Reader;

template <class Fields>
void AddFieldColumns(std::vector<CatalogueColumn>& columns, const Fields& fields) {
    hostkit::ForEachField(fields, [&](const auto& field) {
        bool known = false;
        for (const CatalogueColumn& column : columns) known = known || column.name == field.columnName();
        if (!known) columns.push_back({field.columnName(), field.reader(), true});
    });
}

}  // namespace

std::vector<CatalogueTable> CatalogueTables(int32_t detailTableNumber) {
    CatalogueTable details{hostkit::DetailTableName(detailTableNumber), "application details", "applications", {},
                           "ApplicationID", {"ApplicationID"}, {"ApplicationID"},
                           hostkit::DetailProbe(detailTableNumber)};
    AddFieldColumns(details.columns, hostkit::kApplicationFields<std::string>);

    CatalogueTable strings{hostkit::StringTableName(), "localized strings", "strings",
                           {{"StringID", Reader::GetInt32, false},
                            {"Language", Reader::GetString, false},
                            {"String", Reader::GetString, true}},
                           "StringID", {"StringID", "Language"}, {"StringID", "Language"},
                           hostkit::DetailProbe(hostkit::kStringTableNumber)};

    CatalogueTable packages{hostkit::PackageTableName(), "install packages", "packages",
                            {{"ApplicationID", Reader::GetInt32, false}},
                            "ApplicationID", {"ApplicationID"}, {}, hostkit::PackageProbe()};
    AddFieldColumns(packages.columns, hostkit::kPackageFields<std::string>);
    return {std::move(details), std::move(strings), std::move(packages)};
}

}  // namespace appdetail::host
