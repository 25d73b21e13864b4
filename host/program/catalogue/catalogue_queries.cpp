/*
 * Runs the program's own SQL on a catalogue. RunStatement converts the UTF-8 statement to UTF-16
 * and gives a recordset, from which ReadCount takes one number; ReadText works on a recordset the
 * caller already holds.
 */
#include "catalogue/catalogue_queries.h"

#include "appdetail/hostkit/text.h"
#include "appdetail/hostkit/text_reader.h"
#include "cli/errors.h"

namespace appdetail::host {

RefPtr<IHostRecordset> RunStatement(hostkit::SqliteDatabase* database, const std::string& sql) {
    RefPtr<IHostRecordset> rows;
    const hostkit::WideText text = hostkit::ToUtf16(sql);
    if (database->ExecuteQuery(text.c_str(), rows.put()) < 0)
        throw RuntimeFailure("catalogue query failed: " + database->LastError());
    return rows;
}

int64_t ReadCount(hostkit::SqliteDatabase* database, const std::string& sql) {
    RefPtr<IHostRecordset> rows = RunStatement(database, sql);
    int64_t count = 0;
    // The statement must name its result "count". IsEOF is asked first, so an empty result is
    // never read from.
    if (rows->IsEOF() || rows->GetInt64(AD_TEXT("count"), &count) < 0)
        throw RuntimeFailure("catalogue query gave no count: " + sql);
    return count;
}

std::string ReadText(IHostRecordset* rows, const wchar16* column) {
    hostkit::WideText text;
    // Anything but S_OK, other success codes included, gives the empty string.
    if (hostkit::ReadColumnText(rows, column, &text) != S_OK) return std::string();
    return hostkit::ToUtf8(text);
}

}  // namespace appdetail::host
