/*
 * Finds stored values that the recordset getters would refuse or misread, and tells whether an
 * index serves a set of columns. Each reader's rule becomes an SQL condition, so SQLite does the
 * checking. FindColumnFaults uses that condition twice: first to count the bad rows of all columns
 * in one query, then to fetch sample ids for each column that has some.
 */
#include "storage_check.h"

#include "appdetail/hostkit/text.h"
#include "catalogue_queries.h"

namespace appdetail::host {
namespace {

constexpr int kFirstIds = 5;

// Column names are the program's own, so quoting them is enough.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The SQL condition true for a value the reader refuses or misreads, as the
// kit's readers decide (sqlite_recordset.h).
std::string Refused(const std::string& column, ColumnReader reader) {
    // NULL matches no branch, because typeof gives 'null' and each value test is ANDed with a type
    // test. For whole numbers, 2.5 is refused since its cast gives 2, while a stored 3.0 passes.
    const std::string c = Quoted(column);
    const std::string textOrBlob = "typeof(" + c + ") IN ('text', 'blob')";
    const std::string fractional = "(typeof(" + c + ") = 'real' AND " + c + " <> CAST(" + c + " AS INTEGER))";
    switch (reader) {
        case ColumnReader::Int32:
            return textOrBlob + " OR " + fractional + " OR (typeof(" + c + ") IN ('integer', 'real') AND NOT (" + c +
                   " BETWEEN -2147483648 AND 2147483647))";
        // Stored integers fit 64 bits by nature, so only reals need the range test. The upper
        // bound is exclusive because 2^63 is exact as a double and 2^63 - 1 is not.
        case ColumnReader::Int64:
            return textOrBlob + " OR " + fractional + " OR (typeof(" + c + ") = 'real' AND NOT (" + c +
                   " >= -9223372036854775808.0 AND " + c + " < 9223372036854775808.0))";
        case ColumnReader::Double:
            return textOrBlob;
        // Both text tests are needed: julianday also accepts 'now' or a bare time such as '12:00',
        // which the pattern stops, while '2024-13-01' fits the pattern but gives a NULL julianday.
        case ColumnReader::Date:
            return "typeof(" + c + ") = 'blob' OR (typeof(" + c + ") = 'text' AND (julianday(" + c +
                   ") IS NULL OR NOT " + c + " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'))";
        case ColumnReader::Text:
            return "typeof(" + c + ") = 'blob'";
    }
    return "0";
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& have : names)
        if (hostkit::SameAsciiName<char>(have, name)) return true;
    return false;
}

}  // namespace

std::string DescribeReader(ColumnReader reader) {
    switch (reader) {
        case ColumnReader::Int32:
            return "GetInt32 refuses TEXT, BLOB, fractional, infinite and out-of-range values; the value is then absent";
        case ColumnReader::Int64:
            return "GetInt64 refuses TEXT, BLOB, fractional, infinite and out-of-range values; the value is then absent";
        case ColumnReader::Double: return "GetDouble refuses TEXT and BLOB; the value is then absent";
        case ColumnReader::Date: return "GetDate refuses BLOB and TEXT that is no ISO-8601 date; the value is then absent";
        case ColumnReader::Text: return "a BLOB: GetString would misread its bytes as text";
    }
    return "";
}

std::vector<ColumnFault> FindColumnFaults(hostkit::SqliteDatabase* database, const std::string& table,
                                          const std::string& idColumn, const std::vector<ColumnRead>& reads,
                                          const std::vector<std::string>& present) {
    // Columns the table lacks must be left out: SQLite can take a double-quoted name that matches
    // no column as a string literal, and the check would then test that text.
    std::vector<ColumnRead> checked;
    for (const ColumnRead& read : reads)
        if (Has(present, read.column)) checked.push_back(read);
    std::vector<ColumnFault> faults;
    if (checked.empty()) return faults;

    // Counts are named c0, c1 and so on by position in `checked`, which the loop below relies on.
    // Over an empty table sum() gives NULL, which coalesce turns into 0.
    std::string sql = "SELECT ";
    for (size_t i = 0; i < checked.size(); ++i)
        sql += (i == 0 ? "" : ", ") + std::string("coalesce(sum(CASE WHEN ") + Refused(checked[i].column, checked[i].reader) +
               " THEN 1 ELSE 0 END), 0) AS c" + std::to_string(i);
    RefPtr<IHostRecordset> counts = RunStatement(database, sql + " FROM " + table);
    for (size_t i = 0; i < checked.size(); ++i) {
        const hostkit::WideText name = hostkit::ToUtf16("c" + std::to_string(i));
        int64_t rows = 0;
        if (counts->IsEOF() || counts->GetInt64(name.c_str(), &rows) < 0 || rows == 0) continue;
        faults.push_back({checked[i].column, checked[i].reader, rows, {}});
    }
    counts.reset();
    for (ColumnFault& fault : faults) {
        // The cast lets ids of any storage class be read as text. Without an ORDER BY, the sample
        // is whichever matching rows SQLite reaches first.
        const std::string first = "SELECT CAST(" + Quoted(idColumn) + " AS TEXT) AS id FROM " + table + " WHERE " +
                                  Refused(fault.column, fault.reader) + " LIMIT " + std::to_string(kFirstIds);
        for (RefPtr<IHostRecordset> rows = RunStatement(database, first); !rows->IsEOF(); rows->MoveNext())
            fault.firstIds.push_back(ReadText(rows.get(), AD_TEXT("id")));
    }
    return faults;
}

// True when the columns, in the given order, are the leading columns of some index. For {A, B} an
// index on (A, B, C) counts, but one on (B, A) does not.
bool HasIndexOn(hostkit::SqliteDatabase* database, const std::string& table, const std::vector<std::string>& columns) {
    // pk is a column's 1-based place in the primary key. The first column of a composite key also
    // has pk = 1, so the query demands that the key have just one column.
    if (columns.size() == 1) {
        // The INTEGER PRIMARY KEY is the table's own order, with no index of its own.
        const std::string key = "SELECT count(*) AS count FROM pragma_table_info('" + table + "') WHERE pk = 1 AND "
                                "name = '" + columns[0] + "' COLLATE NOCASE AND upper(type) = 'INTEGER' AND "
                                "(SELECT count(*) FROM pragma_table_info('" + table + "') WHERE pk > 0) = 1";
        if (ReadCount(database, key) > 0) return true;
    }
    // WHERE 1 lets each column add its own AND term; seqno counts an index's columns from 0.
    std::string sql = "SELECT count(*) AS count FROM pragma_index_list('" + table + "') AS l WHERE 1";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += " AND (SELECT name FROM pragma_index_info(l.name) WHERE seqno = " + std::to_string(i) + ") = '" +
               columns[i] + "' COLLATE NOCASE";
    return ReadCount(database, sql) > 0;
}

}  // namespace appdetail::host
