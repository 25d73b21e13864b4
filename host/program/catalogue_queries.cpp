/*
 * Runs catalogue statements and reads fields from their rows. A failed statement, or a count that
 * cannot be read, throws RuntimeFailure, while ReadText answers an empty string instead.
 */
#include "catalogue_queries.h"

#include "appdetail/hostkit/text.h"
#include "errors.h"

namespace appdetail::host {

Ref<IHostRecordset> RunStatement(hostkit::SqliteDatabase* database, const std::string& sql) {
    Ref<IHostRecordset> rows;
    const hostkit::WideText text = hostkit::ToUtf16(sql);
    if (database->ExecuteQuery(text.c_str(), rows.Put()) < 0)
        throw RuntimeFailure("catalogue query failed: " + database->LastError());
    return rows;
}

// The statement must name its result "count", as the value is read by that alias.
int64_t ReadCount(hostkit::SqliteDatabase* database, const std::string& sql) {
    Ref<IHostRecordset> rows = RunStatement(database, sql);
    int64_t count = 0;
    if (rows->IsEOF() || rows->GetInt64(AD_TEXT("count"), &count) < 0)
        throw RuntimeFailure("catalogue query gave no count: " + sql);
    return count;
}

bool SameColumnName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The first call, without a buffer, asks for the length; the second fills a buffer of that size.
// Converting from c_str() ends the text at its first NUL.
std::string ReadText(IHostRecordset* rows, const wchar16* column) {
    uint32_t length = 0;
    if (rows->GetString(column, nullptr, &length) < 0 || length == 0) return std::string();
    hostkit::WideText text(length, wchar16(0));
    if (rows->GetString(column, text.data(), &length) < 0) return std::string();
    return hostkit::ToUtf8(text.c_str());
}

}  // namespace appdetail::host
