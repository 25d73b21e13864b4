// The field tables against the catalogue schema and the text layout: every
// field's column is in the schema's table, every schema column is a field's
// or a key, and the text output's lines are numbered once each.
#include "appdetail/hostkit/record_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/text.h"
#include "kit_test_support.h"

namespace {

using appdetail::hostkit::ForEachField;
using appdetail::hostkit::kApplicationFields;
using appdetail::hostkit::kPackageFields;

std::set<std::string> SchemaColumns(const std::string& table) {
    auto database = hostkit_test::OpenMemory(appdetail::hostkit::CatalogueSchemaSql().c_str());
    std::set<std::string> columns;
    for (auto rows = hostkit_test::Query(database.get(), "SELECT name FROM pragma_table_info('" + table + "')");
         !rows->IsEOF(); rows->MoveNext())
        columns.insert(hostkit_test::Utf8(hostkit_test::ReadText(rows.get(), "name")));
    return columns;
}

template <class Fields>
std::set<std::string> FieldColumns(const Fields& fields) {
    std::set<std::string> columns;
    ForEachField(fields, [&](const auto& field) { columns.insert(field.columnName()); });
    return columns;
}

TEST(RecordFields, CoverTheSchemasColumnsExactly) {
    EXPECT_EQ(FieldColumns(kApplicationFields<std::string>), SchemaColumns("Table_1000_Detail"));
    // The package table's ApplicationID is the key the package query compares.
    std::set<std::string> packageColumns = FieldColumns(kPackageFields<std::string>);
    packageColumns.insert("ApplicationID");
    EXPECT_EQ(packageColumns, SchemaColumns("Table_1001_Detail_Ext"));
}

template <class Fields>
void ExpectLinesNumberedOnce(const Fields& fields) {
    std::set<int> lines;
    std::set<std::string> names;
    int shown = 0;
    ForEachField(fields, [&](const auto& field) {
        SCOPED_TRACE(field.name);
        EXPECT_TRUE(names.insert(field.name).second);
        EXPECT_EQ(field.label != nullptr, field.line > 0);
        if (field.line == 0) return;
        ++shown;
        EXPECT_TRUE(lines.insert(field.line).second);
    });
    // Lines 1..shown, each once.
    EXPECT_EQ(lines.size(), static_cast<size_t>(shown));
    if (!lines.empty()) {
        EXPECT_EQ(*lines.rbegin(), shown);
    }
}

TEST(RecordFields, NameEachValueOnceAndNumberTheTextLinesOnce) {
    ExpectLinesNumberedOnce(kApplicationFields<std::string>);
    ExpectLinesNumberedOnce(kPackageFields<std::string>);
    EXPECT_EQ(std::tuple_size_v<std::decay_t<decltype(kApplicationFields<std::string>)>>, 11u);
    EXPECT_EQ(std::tuple_size_v<std::decay_t<decltype(kPackageFields<std::string>)>>, 6u);
}

// The columns of the fields are those the module's statements read
// (module_protocol.h): the detail row's and the package rows', each once.
template <class Fields>
void ExpectTheStatementsColumns(const Fields& fields, appdetail::hostkit::StatementKind kind) {
    using appdetail::hostkit::ColumnRead;
    const appdetail::hostkit::StatementForm& form = appdetail::hostkit::FormOf(kind);
    size_t fieldsRead = 0;
    ForEachField(fields, [&](const auto& field) {
        SCOPED_TRACE(field.name);
        const ColumnRead* read = nullptr;
        for (size_t i = 0; i < form.columnCount; ++i)
            if (form.columns[i].column == field.column) read = &form.columns[i];
        ASSERT_NE(read, nullptr) << "the statement reads no column " << field.columnName();
        ++fieldsRead;
    });
    EXPECT_EQ(fieldsRead, form.columnCount);
}

TEST(RecordFields, AreTheColumnsTheModulesStatementsRead) {
    ExpectTheStatementsColumns(kApplicationFields<std::string>, appdetail::hostkit::StatementKind::DetailRows);
    ExpectTheStatementsColumns(kPackageFields<std::string>, appdetail::hostkit::StatementKind::PackageRows);
}

}  // namespace
