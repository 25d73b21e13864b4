// What the module asks of a host database, as the kit reads it from the
// SDK's one declaration (appdetail/host_contract.h), from which the module
// forms its statements: the five statements it sends (their exact texts and
// parameters), the columns it reads from each answer with the reader it uses
// for each, the NULL rule, and the names and numbers of the catalogue's
// tables.
//
// Every host-side part that must understand a statement (the SQLite
// adapter's statement cache, the program's accounting, the test fakes, the
// benchmark's and the fuzz targets' hosts) asks RecognizeStatement instead of
// matching text.
//
// Like every C++ helper of the kit, the functions that return std::string or
// WideText may throw std::bad_alloc; the rest are noexcept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "appdetail/host_contract.h"
#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

// ---- Tables ---------------------------------------------------------------

// Table names come in two families, each formed from a number in signed
// decimal: "Table_<n>_Detail" and "Table_<n>_Detail_Ext". The names stand
// unquoted in the row queries.
enum class TableFamily : uint8_t { Detail, DetailExt };

// The package table is Table_1001_Detail_Ext; the localized-string table is
// Table_1002_Detail. The detail table's number is the host's choice
// (IServiceContext::SetDetailTableNumber; a service starts at 0).
constexpr int32_t kPackageTableNumber = APPDETAIL_PACKAGE_TABLE_NUMBER;
constexpr int32_t kStringTableNumber = APPDETAIL_STRING_TABLE_NUMBER;

std::string TableName(TableFamily family, int32_t number);
std::string DetailTableName(int32_t number);  // "Table_<number>_Detail"
std::string PackageTableName();               // "Table_1001_Detail_Ext"
std::string StringTableName();                // "Table_1002_Detail"

// True for the detail table numbers a host can use with SQLite: 0 to
// INT32_MAX. The module writes any int32, but a negative one puts a minus
// sign into an unquoted table name ("Table_-5_Detail" in a row query), which SQLite
// cannot parse, so every such query fails.
bool IsNameableTableNumber(int32_t number) noexcept;

// True for the numbers a new catalogue can give its detail table: the
// nameable ones but 1002, whose name is the string table's.
bool IsUsableDetailTableNumber(int32_t number) noexcept;

// ---- Statements -----------------------------------------------------------

// DetailProbe      does the detail table exist?
// DetailRows       the detail row of one application
// LocalizedString  the text of one string ID in one language
// PackageProbe     does the package table exist?
// PackageRows      the package rows of one application
enum class StatementKind : uint8_t {
#define APPDETAIL_HOSTKIT_KIND(kind, ...) kind,
    APPDETAIL_STATEMENTS(APPDETAIL_HOSTKIT_KIND)
#undef APPDETAIL_HOSTKIT_KIND
};
constexpr size_t kStatementKinds = 0
#define APPDETAIL_HOSTKIT_KIND(kind, ...) +1
    APPDETAIL_STATEMENTS(APPDETAIL_HOSTKIT_KIND)
#undef APPDETAIL_HOSTKIT_KIND
    ;

// The longest language the module places in a lookup: the request's 32
// inline units (DetailQueryRequest::language; with no terminator among
// them, all 32 are the language).
constexpr size_t kMaxLanguageUnits = APPDETAIL_MAX_LANGUAGE_UNITS;

// The language of a lookup as the host database must compare it: the units
// the request gave, with no quote doubled; never a zero unit.
struct StatementLanguage {
    wchar16 units[kMaxLanguageUnits] = {};
    uint8_t length = 0;
    std::basic_string_view<wchar16> view() const noexcept { return {units, length}; }
};

// One statement with its parameters.
struct ModuleStatement {
    StatementKind kind = StatementKind::DetailProbe;
    int32_t table = 0;           // the number of the table it reads
    int32_t id = 0;              // application ID (row queries), string ID (lookup); 0 for the probes
    StatementLanguage language;  // the lookup's; empty for the rest
};

// The statements the module forms. A lookup's language longer than
// kMaxLanguageUnits, or holding a zero unit, is none the module sends: no
// statement.
ModuleStatement DetailProbe(int32_t detailTable) noexcept;
ModuleStatement DetailRows(int32_t detailTable, int32_t applicationId) noexcept;
std::optional<ModuleStatement> LocalizedString(int32_t stringId, std::basic_string_view<wchar16> language) noexcept;
ModuleStatement PackageProbe() noexcept;
ModuleStatement PackageRows(int32_t applicationId) noexcept;

// The text the module sends for a statement, unit for unit, as
// appdetail/host_contract.h spells it (FormPattern shows each form).
// Numbers in signed decimal as %d writes them; the language as an SQL
// string literal, every single quote in it doubled.
WideText StatementText(const ModuleStatement& statement);

// Where a recognized text holds its parameters, as offsets into it: the ID
// as written (minus sign and all), and the lookup's language literal with
// its quotes. Units 0 where the statement has none.
struct ParameterSpans {
    size_t idAt = 0, idUnits = 0;
    size_t languageAt = 0, languageUnits = 0;
};

// The statement whose text is exactly the `units` units at `text` (no
// terminator counted), or nothing: a text that differs from every form in
// any unit (spacing, case, a semicolon, a number written otherwise than %d
// writes an int32, "+5", "007", "-0", a language literal not closed at the
// end or with a lone quote inside, a fixed table with another number) is
// none of the module's. Reads exactly `units` units; a null text is none.
// The parameters' places go to *spans when given.
std::optional<ModuleStatement> RecognizeStatement(const wchar16* text, size_t units,
                                                  ParameterSpans* spans = nullptr) noexcept;
inline std::optional<ModuleStatement> RecognizeStatement(std::basic_string_view<wchar16> text) noexcept {
    return RecognizeStatement(text.data(), text.size());
}
// RecognizeStatement for a text that ends at its first zero unit, with no
// separate pass to count its units (the statement's length is where its
// last part, the ID or the language, ends). Reads no unit past that zero.
std::optional<ModuleStatement> RecognizeTerminatedStatement(const wchar16* text,
                                                            ParameterSpans* spans = nullptr) noexcept;

// ---- What the module reads ------------------------------------------------

// The IHostRecordset readers, by the slot the module calls.
enum class Reader : uint8_t {
#define APPDETAIL_HOSTKIT_READER(name, slot) name = slot,
    APPDETAIL_READERS(APPDETAIL_HOSTKIT_READER)
#undef APPDETAIL_HOSTKIT_READER
};
const char* ReaderName(Reader reader) noexcept;  // "GetInt32"

// The NULL rule. A host answers a NULL value with E_HOSTDB_NULLVALUE from
// whichever reader is asked. From GetString (its size query) the module
// takes that as the empty text, a value it has; from every other reader it
// is a failed read like any other negative result.
constexpr bool NullIsEmptyText(Reader reader) noexcept {
    return reader == Reader::APPDETAIL_NULL_IS_EMPTY_TEXT_FOR;
}

// What the module makes of a failed read of a column (a negative result;
// for GetString also a size of 0; for every reader but GetString also NULL).
// (Describe gives each rule's meaning.)
enum class OnFailedRead : uint8_t {
#define APPDETAIL_HOSTKIT_RULE(rule, meaning) rule,
    APPDETAIL_FAILED_READ_RULES(APPDETAIL_HOSTKIT_RULE)
};

// Every column the module reads, by its name in the declaration.
enum class ModuleColumn : uint8_t {
#define APPDETAIL_HOSTKIT_COLUMN(name, reader, holds, onFailedRead) name,
    APPDETAIL_ALL_COLUMNS(APPDETAIL_HOSTKIT_COLUMN)
#undef APPDETAIL_HOSTKIT_COLUMN
};

struct ColumnRead {
    ModuleColumn column;
    const wchar16* name;  // as the module passes it, matched by the host as SQLite matches names
    const char* ascii;    // the same name
    Reader reader;
    const char* holds;  // what the value is, in a few words
    OnFailedRead onFailure;
};

// Every column's entry, in ModuleColumn's order.
inline constexpr ColumnRead kColumnReads[] = {
#define APPDETAIL_HOSTKIT_COLUMN(name, reader, holds, onFailedRead) \
    {ModuleColumn::name, APPDETAIL_CONTRACT_TEXT(#name), #name, Reader::reader, holds, OnFailedRead::onFailedRead},
    APPDETAIL_ALL_COLUMNS(APPDETAIL_HOSTKIT_COLUMN)
#undef APPDETAIL_HOSTKIT_COLUMN
};
constexpr const ColumnRead& ReadOf(ModuleColumn column) noexcept {
    return kColumnReads[static_cast<size_t>(column)];
}

// How the module walks an answer.
enum class RowsRead : uint8_t { APPDETAIL_ROW_RULES(APPDETAIL_HOSTKIT_RULE) };

// What the module does when ExecuteQuery fails (a negative result) or
// hands back no recordset.
enum class OnFailedQuery : uint8_t {
    APPDETAIL_FAILED_QUERY_RULES(APPDETAIL_HOSTKIT_RULE)
#undef APPDETAIL_HOSTKIT_RULE
};

struct StatementForm {
    StatementKind kind;
    const char* name;    // "detail probe"
    TableFamily family;  // of the table named in the text
    bool fixedTable;     // true: always `table`; false: the detail table number, any int32
    int32_t table;
    std::basic_string_view<wchar16> head;        // the text up to the table name
    std::basic_string_view<wchar16> afterTable;  // after the table name, up to the ID or to the end
    const char* idName;                          // "application ID", "string ID", or null: no ID follows
    std::basic_string_view<wchar16> afterId;     // after the ID, up to the language or to the end
    bool hasLanguage;                            // a language literal ends the text
    RowsRead rows;
    OnFailedQuery onFailure;
    const ColumnRead* columns;  // in the order the module reads them
    size_t columnCount;
};

// The form of each kind, and all five in StatementKind's order.
const StatementForm& FormOf(StatementKind kind) noexcept;
const StatementForm* StatementForms() noexcept;  // kStatementKinds entries

// The form's text with its parameters shown as <table>, <id> and
// '<language>' in their places (a fixed table's name written out).
std::string FormPattern(const StatementForm& form);

// Names for the enumerations, as the host guide uses them.
const char* Describe(OnFailedRead rule) noexcept;
const char* Describe(RowsRead rows) noexcept;
const char* Describe(OnFailedQuery rule) noexcept;

}  // namespace appdetail::hostkit
