// Shared helpers of the host kit's tests: opening catalogues, running a query
// and reading a text, each failing the running test when the kit refuses.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/hostkit/sqlite_recordset.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/hostkit/text_reader.h"
#include "appdetail/ref_ptr.h"
#include "support/expect_ref.h"

namespace hostkit_test {

using appdetail::RefPtr;
using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;
using appdetail::hostkit::WideText;

// Statements alive on a connection: held by recordsets, kept by the cache,
// or any other.
inline int LiveStatements(sqlite3* connection) {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(connection, nullptr); s; s = sqlite3_next_stmt(connection, s)) ++n;
    return n;
}

inline RefPtr<SqliteDatabase> OpenMemory(const char* script, OpenMode mode = OpenMode::ReadWrite) {
    SqliteDatabase* database = nullptr;
    std::string error;
    HRESULT hr = SqliteDatabase::OpenMemory(script, mode, &database, &error);
    EXPECT_EQ(hr, S_OK) << error;
    return RefPtr<SqliteDatabase>::adopt(database);
}

// Runs a UTF-8 query that must succeed.
inline RefPtr<IHostRecordset> Query(SqliteDatabase* database, const std::string& sql) {
    RefPtr<IHostRecordset> recordset;
    const WideText text = appdetail::hostkit::ToUtf16(sql);
    HRESULT hr = database->ExecuteQuery(text.c_str(), recordset.put());
    EXPECT_EQ(hr, S_OK) << sql << ": " << database->LastError();
    return recordset;
}

// The column's text by the two-call protocol; *result gets the first failure.
// A copy without its terminator answers E_FAIL.
inline WideText ReadText(IHostRecordset* recordset, const char* column, HRESULT* result = nullptr) {
    WideText text;
    const HRESULT hr =
        appdetail::hostkit::ReadColumnText(recordset, appdetail::hostkit::ToUtf16(column).c_str(), &text);
    if (result != nullptr) *result = hr;
    return text;
}

inline std::string Utf8(const WideText& text) {
    return appdetail::hostkit::ToUtf8(text);
}

}  // namespace hostkit_test
