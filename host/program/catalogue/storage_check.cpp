#include "catalogue/storage_check.h"

#include <sqlite3.h>

#include <cstdio>
#include <string_view>

#include "appdetail/hostkit/reader_rules.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/hostkit/value_rules.h"
#include "catalogue/catalogue_queries.h"
#include "cli/errors.h"

namespace appdetail::host {
namespace {

// Column names are the program's own, so quoting them is enough.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// A bound of an integer reader's range as an SQL REAL literal: exact, as
// every bound (and 2^63) is a double.
std::string RealLiteral(double value) {
    char text[48];
    // One decimal makes SQLite parse the literal as REAL, not INTEGER. The longest bound,
    // -9223372036854775808.0, takes 22 characters, well within the buffer.
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The kit's value rules (value_rules.h) as SQL functions of one argument,
// 1 for a TEXT the rule refuses, else 0: the conditions below call them.
constexpr const char* kTextFault = "appdetail_text_fault";
constexpr const char* kImpossibleDate = "appdetail_impossible_date";

std::string_view TextOf(sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT) return {};
    // sqlite3_value_text comes before sqlite3_value_bytes, since the text call may convert the
    // value and so change its length. The explicit length keeps a NUL inside the TEXT visible to
    // the rules; a C string would end there.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return bytes == nullptr ? std::string_view()
                            : std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(value)));
}

void TextFaultFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    const bool text = sqlite3_value_type(arguments[0]) == SQLITE_TEXT;
    sqlite3_result_int(context, text && hostkit::FindTextFault(TextOf(arguments[0])) != hostkit::TextFault::None);
}

void ImpossibleDateFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_result_int(context, hostkit::IsImpossibleDate(TextOf(arguments[0])));
}

// The SQL condition true for a value of one storage class that the rule
// refuses or misreads.
std::string Refused(const std::string& c, hostkit::StorageClass type, const hostkit::ReaderRules& rules) {
    using hostkit::ReadRule;
    std::string name = hostkit::StorageClassName(type);
    // typeof() answers in lower case, and SQL compares strings by case, so the name must match.
    // The arithmetic holds only for the letters A to Z.
    for (char& letter : name) letter = static_cast<char>(letter - 'A' + 'a');
    const std::string is = "typeof(" + c + ") = '" + name + "'";
    switch (rules.For(type)) {
        case ReadRule::Refused:
        case ReadRule::BytesAsText: return is;
        case ReadRule::Integer:
            // Every INTEGER fits the full 64-bit range, so there is nothing to test; the empty
            // string tells RefusedCondition to leave this class out.
            if (rules.least == INT64_MIN && rules.most == INT64_MAX) return "";
            return "(" + is + " AND NOT (" + c + " BETWEEN " + std::to_string(rules.least) + " AND " +
                   std::to_string(rules.most) + "))";
        // The cast drops the fraction, so 2.5 differs from 2 and is refused. The upper bound is
        // most + 1 with a strict "<" because INT64_MAX is no double: it rounds to 2^63, and "<="
        // would let 2^63 itself through. With most = 2147483647 the test is "< 2147483648.0",
        // which still admits 2147483647.0.
        case ReadRule::WholeReal:
            return "(" + is + " AND (" + c + " <> CAST(" + c + " AS INTEGER) OR NOT (" + c +
                   " >= " + RealLiteral(static_cast<double>(rules.least)) + " AND " + c + " < " +
                   RealLiteral(static_cast<double>(rules.most) + 1.0) + ")))";
        // julianday() alone is too lenient: it also takes "now" or a bare day number such as
        // "2460000.5", which the GLOB patterns exclude, and it accepts day 31 in any month, which
        // the impossible-date function is there to catch.
        case ReadRule::IsoDate:
            // As HasIsoDateShape (date_conversion.h), then julianday(), then
            // the value rules.
            return "(" + is + " AND (julianday(" + c + ") IS NULL OR NOT (" + c + " GLOB '[0-9][0-9][0-9][0-9]-*' OR " +
                   c + " GLOB '-[0-9][0-9][0-9][0-9]-*' OR " + c + " GLOB '[0-9][0-9]:*') OR " + kTextFault + "(" + c +
                   ") OR " + kImpossibleDate + "(" + c + ")))";
        case ReadRule::AsText:
            if (type != hostkit::StorageClass::Text) return "";
            // Needs no typeof() test, since the function returns 0 for anything but TEXT.
            return std::string(kTextFault) + "(" + c + ")";
        case ReadRule::Real:
        case ReadRule::IntegerToReal:
        case ReadRule::UnixSeconds: return "";
    }
    return "";
}

}  // namespace

// Registering the same name again replaces the function, so FindColumnFaults can call this for
// table after table. SQLite refuses the replacement while a statement is running on the
// connection, so finish open recordsets first.
void AddValueRuleFunctions(hostkit::SqliteDatabase* database) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3* connection = database->handle();
    if (sqlite3_create_function(connection, kTextFault, 1, kFlags, nullptr, TextFaultFunction, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function(connection, kImpossibleDate, 1, kFlags, nullptr, ImpossibleDateFunction, nullptr,
                                nullptr) != SQLITE_OK)
        throw RuntimeFailure(std::string("cannot judge the catalogue's values: ") + sqlite3_errmsg(connection));
}

std::string RefusedCondition(const std::string& c, Reader reader) {
    std::string condition;
    for (hostkit::StorageClass type : hostkit::kStorageClasses) {
        const std::string part = Refused(c, type, hostkit::RulesOf(reader));
        if (!part.empty()) condition += (condition.empty() ? "" : " OR ") + part;
    }
    // "0" keeps the result a valid condition, false for every row, when the reader refuses
    // nothing. A NULL matches no part either, as its typeof() is 'null'.
    return condition.empty() ? "0" : condition;
}

namespace {

std::string Refused(const std::string& column, Reader reader) {
    return RefusedCondition(Quoted(column), reader);
}

// "a, b and c".
std::string Listed(const std::vector<std::string>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// Ignores ASCII case, as SQLite does for column names.
bool Has(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& have : names)
        if (hostkit::SameAsciiName<char>(have, name)) return true;
    return false;
}

}  // namespace

std::string DescribeReader(Reader reader) {
    using hostkit::ReadRule;
    const hostkit::ReaderRules& rules = hostkit::RulesOf(reader);
    std::vector<std::string> refused;  // whole storage classes first, then kinds of values
    std::vector<std::string> values;
    bool misread = false;
    bool range = false;
    for (hostkit::StorageClass type : hostkit::kStorageClasses) {
        switch (rules.For(type)) {
            case ReadRule::Refused: refused.push_back(hostkit::StorageClassName(type)); break;
            case ReadRule::BytesAsText: misread = true; break;
            case ReadRule::IsoDate:
                values.push_back(
                    "TEXT that is no ISO-8601 date, names a day its month lacks, holds a NUL or is "
                    "not UTF-8");
                break;
            case ReadRule::AsText:
                if (type == hostkit::StorageClass::Text) values.push_back("TEXT that holds a NUL or is not UTF-8");
                break;
            case ReadRule::Integer: range = range || rules.least != INT64_MIN || rules.most != INT64_MAX; break;
            // These two are bare adjectives that borrow their noun from the "out-of-range values"
            // added last, so range must be set along with them: "fractional, infinite and
            // out-of-range values".
            case ReadRule::WholeReal:
                values.push_back("fractional");
                values.push_back("infinite");
                range = true;
                break;
            default: break;
        }
    }
    refused.insert(refused.end(), values.begin(), values.end());
    if (range) refused.push_back("out-of-range values");
    const std::string name = hostkit::ReaderName(rules.reader);
    std::string text;
    // A reader that refuses and misreads nothing gets an empty description.
    if (!refused.empty()) text = name + " refuses " + Listed(refused) + "; the value is then absent";
    if (misread)
        text += (text.empty() ? "" : "; ") + std::string("a BLOB: ") + name + " would misread its bytes as text";
    return text;
}

std::vector<ColumnFault> FindColumnFaults(hostkit::SqliteDatabase* database, const std::string& table,
                                          const std::string& idColumn, const std::vector<ColumnRead>& reads,
                                          const std::vector<std::string>& present) {
    std::vector<ColumnRead> checked;
    for (const ColumnRead& read : reads)
        if (Has(present, read.column)) checked.push_back(read);
    std::vector<ColumnFault> faults;
    if (checked.empty()) return faults;
    AddValueRuleFunctions(database);

    // One sum per column, all in a single SELECT, so the table is scanned once however many
    // columns are checked. Over an empty table sum() is NULL, which coalesce turns into 0. The
    // alias c0, c1, ... is the column's index in checked, by which the loop below finds its count
    // again. The table name goes in unquoted, so it must be a plain identifier.
    std::string sql = "SELECT ";
    for (size_t i = 0; i < checked.size(); ++i)
        sql += (i == 0 ? "" : ", ") + std::string("coalesce(sum(CASE WHEN ") +
               Refused(checked[i].column, checked[i].reader) + " THEN 1 ELSE 0 END), 0) AS c" + std::to_string(i);
    RefPtr<IHostRecordset> counts = RunStatement(database, sql + " FROM " + table);
    for (size_t i = 0; i < checked.size(); ++i) {
        const hostkit::WideText name = hostkit::ToUtf16("c" + std::to_string(i));
        int64_t rows = 0;
        if (counts->IsEOF() || counts->GetInt64(name.c_str(), &rows) < 0 || rows == 0) continue;
        faults.push_back({checked[i].column, checked[i].reader, rows, {}});
    }
    // Lets go of the counting recordset before the queries for the IDs start.
    counts.reset();
    for (ColumnFault& fault : faults) {
        // Runs only for columns with faults, and with the same condition as the count. LIMIT lets
        // it stop early; without an ORDER BY, the IDs are those of whichever rows SQLite reaches
        // first. The cast gives text for IDs of any storage class.
        const std::string first = "SELECT CAST(" + Quoted(idColumn) + " AS TEXT) AS id FROM " + table + " WHERE " +
                                  Refused(fault.column, fault.reader) + " LIMIT " + std::to_string(kFirstIds);
        for (RefPtr<IHostRecordset> rows = RunStatement(database, first); !rows->IsEOF(); rows->MoveNext())
            fault.firstIds.push_back(ReadText(rows.get(), AD_TEXT("id")));
    }
    return faults;
}

bool HasIndexOn(hostkit::SqliteDatabase* database, const std::string& table, const std::vector<std::string>& columns) {
    // Only a key of exactly one column, declared INTEGER, is the rowid itself, hence the type test
    // and the count of key columns.
    if (columns.size() == 1) {
        // The INTEGER PRIMARY KEY is the table's own order, with no index of its own.
        const std::string key = "SELECT count(*) AS count FROM pragma_table_info('" + table +
                                "') WHERE pk = 1 AND "
                                "name = '" +
                                columns[0] +
                                "' COLLATE NOCASE AND upper(type) = 'INTEGER' AND "
                                "(SELECT count(*) FROM pragma_table_info('" +
                                table + "') WHERE pk > 0) = 1";
        if (ReadCount(database, key) > 0) return true;
    }
    // "WHERE 1" lets each column add its own AND. Column i must sit at position i of the index, so
    // an index on (a, b, c) serves {a, b} but not {b, c}. Where the index is shorter, the subquery
    // is NULL and the index does not count.
    std::string sql = "SELECT count(*) AS count FROM pragma_index_list('" + table + "') AS l WHERE 1";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += " AND (SELECT name FROM pragma_index_info(l.name) WHERE seqno = " + std::to_string(i) + ") = '" +
               columns[i] + "' COLLATE NOCASE";
    return ReadCount(database, sql) > 0;
}

}  // namespace appdetail::host
