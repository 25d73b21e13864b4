// The host contract: what the module asks of a host database, declared
// once. The module forms every statement it sends from these pieces (in
// UTF-16, through its formatted print); a host database reads them to know
// the statements it will be sent, the columns read from each answer, the
// reader used on each column and what a failed read means.
//
// Header only, for C99 and later and C++11 and later: string literals,
// numbers and X-macro lists, nothing that defines an object. A list is used
// by handing it a macro of your own, which it calls once per entry:
//   #define MY_COLUMN_NAME(name, reader, holds, onFailedRead) #name,
//   static const char* const detailColumns[] = {APPDETAIL_DETAIL_ROW_COLUMNS(MY_COLUMN_NAME)};
// The pieces are plain (ASCII) literals; APPDETAIL_CONTRACT_TEXT makes the
// UTF-16 literal the module sends, where AD_TEXT is available (C++, C11,
// Windows).
//
// The statements, with <t> the detail table number, <id> an application or
// string ID, both as %d writes an int32, and <language> the request's
// language as an SQL string literal with every single quote doubled:
//   detail probe      PROBE_HEAD DETAIL_TABLE_FORMAT(<t>) DETAIL_PROBE_END
//   detail row query  ROWS_HEAD DETAIL_TABLE_FORMAT(<t>) ROWS_AFTER_TABLE <id>
//   localized lookup  ROWS_HEAD DETAIL_TABLE_FORMAT(1002) LOOKUP_AFTER_TABLE <id> LOOKUP_AFTER_ID '<language>'
//   package probe     PROBE_HEAD DETAIL_EXT_TABLE_FORMAT(1001) PACKAGE_PROBE_END
//   package query     ROWS_HEAD DETAIL_EXT_TABLE_FORMAT(1001) ROWS_AFTER_TABLE <id>
// Table names stand unquoted in the row queries and the lookup, between
// single quotes in the probes.
#pragma once

#include "appdetail/base_types.h"

// ---- Tables -----------------------------------------------------------------

// Table names: "Table_" + a number in signed decimal + the ending of one of
// two families, Detail and DetailExt (APPDETAIL_TABLE_END_##family).
#define APPDETAIL_TABLE_NAME_START "Table_"
#define APPDETAIL_TABLE_END_Detail "_Detail"
#define APPDETAIL_TABLE_END_DetailExt "_Detail_Ext"
#define APPDETAIL_DETAIL_TABLE_FORMAT APPDETAIL_TABLE_NAME_START "%d" APPDETAIL_TABLE_END_Detail
#define APPDETAIL_DETAIL_EXT_TABLE_FORMAT APPDETAIL_TABLE_NAME_START "%d" APPDETAIL_TABLE_END_DetailExt

// The package table is the detail-ext table 1001, the localized-string
// table the detail table 1002; the detail table's number is the host's
// choice (IServiceContext::SetDetailTableNumber; a service starts at 0).
#define APPDETAIL_PACKAGE_TABLE_NUMBER 1001
#define APPDETAIL_STRING_TABLE_NUMBER 1002

// ---- The fixed pieces of the statements ---------------------------------------

#define APPDETAIL_PROBE_HEAD "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = '"
#define APPDETAIL_DETAIL_PROBE_END "'"
#define APPDETAIL_PACKAGE_PROBE_END "';"
#define APPDETAIL_ROWS_HEAD "SELECT * FROM "
#define APPDETAIL_ROWS_AFTER_TABLE " where ApplicationID = "
#define APPDETAIL_LOOKUP_AFTER_TABLE " WHERE StringID = "
#define APPDETAIL_LOOKUP_AFTER_ID " AND Language = "
// The language literal's quote; a quote inside the language is written twice.
#define APPDETAIL_LITERAL_QUOTE '\''
// The longest language the module places in a lookup: the request's 32
// inline units (DetailQueryRequest::language, terminated or not).
#define APPDETAIL_MAX_LANGUAGE_UNITS 32

// A probe that fails (a negative result from ExecuteQuery) is sent again at
// once, no pause between: this many attempts in all.
#define APPDETAIL_PROBE_ATTEMPTS 11

// ---- The readers --------------------------------------------------------------

// The IHostRecordset readers the module calls: X(name, slot).
#define APPDETAIL_READERS(X) \
    X(GetDate, 9)            \
    X(GetString, 11)         \
    X(GetDouble, 13)         \
    X(GetInt64, 15)          \
    X(GetInt32, 17)          \
    X(GetUInt32, 19)

// The NULL rule. A host answers a NULL value with E_HOSTDB_NULLVALUE from
// whichever reader is asked. From this reader (its size query) the module
// takes that as the empty text, a value it has; from every other reader it
// is a failed read like any other negative result.
#define APPDETAIL_NULL_IS_EMPTY_TEXT_FOR GetString

// ---- What a failure means ------------------------------------------------------

// After a failed read of a column (a negative result; from GetString also a
// size of 0; from every reader but GetString also NULL): X(rule, meaning).
#define APPDETAIL_FAILED_READ_RULES(X)                                        \
    X(CountKept, "the count stays as it was (0: the table counts as absent)") \
    X(ValueAbsent, "the value stays absent (its getter answers E_FAIL)")      \
    X(TextAbsent, "the text stays absent, nothing is reported missing")       \
    X(NextRow, "the next row is tried; with none left the string is reported missing")

// How the module walks an answer: X(rule, meaning).
#define APPDETAIL_ROW_RULES(X)                                   \
    X(FirstRow, "the first row")                                 \
    X(FirstUsableRow, "rows up to the first whose String reads") \
    X(EveryRow, "every row, one package each")

#define APPDETAIL_CONTRACT_DIGITS_(number) #number
#define APPDETAIL_CONTRACT_DIGITS(number) APPDETAIL_CONTRACT_DIGITS_(number)

// What the module does when ExecuteQuery fails (a negative result) or
// hands back no recordset: X(rule, meaning).
#define APPDETAIL_FAILED_QUERY_RULES(X)                                                           \
    X(Retried, "asked again at once, " APPDETAIL_CONTRACT_DIGITS(                                 \
                   APPDETAIL_PROBE_ATTEMPTS) " attempts in all; then the table counts as absent") \
    X(IdSkipped, "no record, and the ID is not reported missing")                                 \
    X(ResultIgnored, "the result is not examined; no recordset: the string is reported missing")  \
    X(PackagesFail, "GetPackages answers E_FAIL")

// ---- The columns each statement reads --------------------------------------------

// X(column, reader, what it holds, rule after a failed read), in the order
// the module reads them. Column names are matched as SQLite matches names.
#define APPDETAIL_PROBE_COLUMNS(X) X(count, GetUInt32, "the number of tables of that name", CountKept)

#define APPDETAIL_DETAIL_ROW_COLUMNS(X)                                                   \
    X(ApplicationID, GetInt32, "the application ID", ValueAbsent)                         \
    X(OrderIndex, GetInt32, "a sort position", ValueAbsent)                               \
    X(ReleaseDate, GetDate, "the release date, 8 bytes handed on unchanged", ValueAbsent) \
    X(Price, GetDouble, "the price, 8 bytes handed on unchanged", ValueAbsent)            \
    X(Version, GetString, "a text", ValueAbsent)                                          \
    X(IconURL, GetString, "a text", ValueAbsent)                                          \
    X(PriceUnit, GetString, "a text", ValueAbsent)                                        \
    X(DetailURL, GetString, "a text", ValueAbsent)                                        \
    X(Name, GetInt32, "a string ID (0: no text)", TextAbsent)                             \
    X(Company, GetInt32, "a string ID (0: no text)", TextAbsent)                          \
    X(Description, GetInt32, "a string ID (0: no text)", TextAbsent)

#define APPDETAIL_LOOKUP_COLUMNS(X) X(String, GetString, "the text in that language", NextRow)

#define APPDETAIL_PACKAGE_ROW_COLUMNS(X)                                                     \
    X(Size, GetInt64, "the package's size, 8 bytes handed on unchanged", ValueAbsent)        \
    X(InstallMethod, GetInt32, "the install method (its low 8 bits are kept)", ValueAbsent)  \
    X(Language, GetString, "a text", ValueAbsent)                                            \
    X(PackageURL, GetString, "a text", ValueAbsent)                                          \
    X(InstallSize, GetInt64, "the installed size, 8 bytes handed on unchanged", ValueAbsent) \
    X(ConfigString, GetString, "a text", ValueAbsent)

// Every column once (the two probes share theirs), lists in statement order.
#define APPDETAIL_ALL_COLUMNS(X) \
    APPDETAIL_PROBE_COLUMNS(X)   \
    APPDETAIL_DETAIL_ROW_COLUMNS(X) APPDETAIL_LOOKUP_COLUMNS(X) APPDETAIL_PACKAGE_ROW_COLUMNS(X)

// ---- The statements --------------------------------------------------------------

// X(kind, name, table family, fixed table number (0: none, any detail
//   table the host chose), head, after the table name, ID's name ("": no ID), after the
//   ID, ends in a language literal (1/0), row rule, failed-query rule,
//   column list). Numbers in the texts and in the table names are written
//   as %d writes an int32.
#define APPDETAIL_STATEMENTS(X)                                                                                      \
    X(DetailProbe, "detail probe", Detail, 0, APPDETAIL_PROBE_HEAD, APPDETAIL_DETAIL_PROBE_END, "", "", 0, FirstRow, \
      Retried, APPDETAIL_PROBE_COLUMNS)                                                                              \
    X(DetailRows, "detail row query", Detail, 0, APPDETAIL_ROWS_HEAD, APPDETAIL_ROWS_AFTER_TABLE, "application ID",  \
      "", 0, FirstRow, IdSkipped, APPDETAIL_DETAIL_ROW_COLUMNS)                                                      \
    X(LocalizedString, "localized lookup", Detail, APPDETAIL_STRING_TABLE_NUMBER, APPDETAIL_ROWS_HEAD,               \
      APPDETAIL_LOOKUP_AFTER_TABLE, "string ID", APPDETAIL_LOOKUP_AFTER_ID, 1, FirstUsableRow, ResultIgnored,        \
      APPDETAIL_LOOKUP_COLUMNS)                                                                                      \
    X(PackageProbe, "package probe", DetailExt, APPDETAIL_PACKAGE_TABLE_NUMBER, APPDETAIL_PROBE_HEAD,                \
      APPDETAIL_PACKAGE_PROBE_END, "", "", 0, FirstRow, Retried, APPDETAIL_PROBE_COLUMNS)                            \
    X(PackageRows, "package query", DetailExt, APPDETAIL_PACKAGE_TABLE_NUMBER, APPDETAIL_ROWS_HEAD,                  \
      APPDETAIL_ROWS_AFTER_TABLE, "application ID", "", 0, EveryRow, PackagesFail, APPDETAIL_PACKAGE_ROW_COLUMNS)

// The UTF-16 literal of a piece or of pieces side by side:
//   APPDETAIL_CONTRACT_TEXT(APPDETAIL_ROWS_HEAD "%s" APPDETAIL_ROWS_AFTER_TABLE)
#ifdef AD_TEXT
#define APPDETAIL_CONTRACT_TEXT(pieces) AD_TEXT(pieces)
#endif
