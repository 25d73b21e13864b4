#include "appdetail/hostkit/module_protocol.h"

#include <cstring>

namespace appdetail::hostkit {
namespace {

using Units = std::basic_string_view<wchar16>;

// A literal's units without its terminator; the pieces are compared to a
// text unit for unit, as whole runs.
template <size_t N>
constexpr Units Piece(const wchar16 (&text)[N]) {
    return Units(text, N - 1);
}

constexpr Units kTableStart = Piece(AD_TEXT("Table_"));
constexpr Units kDetailEnd = Piece(AD_TEXT("_Detail"));
constexpr Units kDetailExtEnd = Piece(AD_TEXT("_Detail_Ext"));
constexpr wchar16 kQuote = '\'';

constexpr Units FamilyEnd(TableFamily family) noexcept {
    return family == TableFamily::Detail ? kDetailEnd : kDetailExtEnd;
}

constexpr Units kProbeHead = Piece(AD_TEXT("SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = '"));
constexpr Units kRowsHead = Piece(AD_TEXT("SELECT * FROM "));
constexpr Units kRowsAfterTable = Piece(AD_TEXT(" where ApplicationID = "));
constexpr Units kNothing;

constexpr ColumnRead kProbeColumns[] = {
    {AD_TEXT("count"), Reader::GetUInt32, "the number of tables of that name", OnFailedRead::CountKept},
};

constexpr ColumnRead kDetailColumns[] = {
    {AD_TEXT("ApplicationID"), Reader::GetInt32, "the application ID", OnFailedRead::ValueAbsent},
    {AD_TEXT("OrderIndex"), Reader::GetInt32, "a sort position", OnFailedRead::ValueAbsent},
    {AD_TEXT("ReleaseDate"), Reader::GetDate, "the release date, 8 bytes handed on unchanged",
     OnFailedRead::ValueAbsent},
    {AD_TEXT("Price"), Reader::GetDouble, "the price, 8 bytes handed on unchanged", OnFailedRead::ValueAbsent},
    {AD_TEXT("Version"), Reader::GetString, "a text", OnFailedRead::ValueAbsent},
    {AD_TEXT("IconURL"), Reader::GetString, "a text", OnFailedRead::ValueAbsent},
    {AD_TEXT("PriceUnit"), Reader::GetString, "a text", OnFailedRead::ValueAbsent},
    {AD_TEXT("DetailURL"), Reader::GetString, "a text", OnFailedRead::ValueAbsent},
    {AD_TEXT("Name"), Reader::GetInt32, "a string ID (0: no text)", OnFailedRead::TextAbsent},
    {AD_TEXT("Company"), Reader::GetInt32, "a string ID (0: no text)", OnFailedRead::TextAbsent},
    {AD_TEXT("Description"), Reader::GetInt32, "a string ID (0: no text)", OnFailedRead::TextAbsent},
};

constexpr ColumnRead kStringColumns[] = {
    {AD_TEXT("String"), Reader::GetString, "the text in that language", OnFailedRead::NextRow},
};

constexpr ColumnRead kPackageColumns[] = {
    {AD_TEXT("Size"), Reader::GetInt64, "the package's size, 8 bytes handed on unchanged", OnFailedRead::ValueAbsent},
    {AD_TEXT("InstallMethod"), Reader::GetInt32, "the install method (its low 8 bits are kept)",
     OnFailedRead::ValueAbsent},
    {AD_TEXT("Language"), Reader::GetString, "a text", OnFailedRead::ValueAbsent},
    {AD_TEXT("PackageURL"), Reader::GetString, "a text", OnFailedRead::ValueAbsent},
    {AD_TEXT("InstallSize"), Reader::GetInt64, "the installed size, 8 bytes handed on unchanged",
     OnFailedRead::ValueAbsent},
    {AD_TEXT("ConfigString"), Reader::GetString, "a text", OnFailedRead::ValueAbsent},
};

template <size_t N>
constexpr size_t Count(const ColumnRead (&)[N]) {
    return N;
}

// In StatementKind's order.
constexpr StatementForm kForms[kStatementKinds] = {
    {StatementKind::DetailProbe, "detail probe", TableFamily::Detail, false, 0, kProbeHead, Piece(AD_TEXT("'")),
     nullptr, kNothing,
     false, RowsRead::FirstRow, OnFailedQuery::Retried, kProbeColumns, Count(kProbeColumns)},
    {StatementKind::DetailRows, "detail row query", TableFamily::Detail, false, 0, kRowsHead, kRowsAfterTable,
     "application ID", kNothing, false, RowsRead::FirstRow, OnFailedQuery::IdSkipped, kDetailColumns,
     Count(kDetailColumns)},
    {StatementKind::LocalizedString, "localized lookup", TableFamily::Detail, true, kStringTableNumber, kRowsHead,
     Piece(AD_TEXT(" WHERE StringID = ")), "string ID", Piece(AD_TEXT(" AND Language = ")), true,
     RowsRead::FirstUsableRow,
     OnFailedQuery::ResultIgnored, kStringColumns, Count(kStringColumns)},
    {StatementKind::PackageProbe, "package probe", TableFamily::DetailExt, true, kPackageTableNumber, kProbeHead,
     Piece(AD_TEXT("';")), nullptr, kNothing, false, RowsRead::FirstRow, OnFailedQuery::Retried, kProbeColumns,
     Count(kProbeColumns)},
    {StatementKind::PackageRows, "package query", TableFamily::DetailExt, true, kPackageTableNumber, kRowsHead,
     kRowsAfterTable, "application ID", kNothing, false, RowsRead::EveryRow, OnFailedQuery::PackagesFail,
     kPackageColumns, Count(kPackageColumns)},
};

constexpr bool InKindOrder() {
    for (size_t i = 0; i < kStatementKinds; ++i) {
        if (static_cast<size_t>(kForms[i].kind) != i) return false;
    }
    return true;
}
static_assert(InKindOrder(), "FormOf indexes the forms by kind");

// Walks a text against the pieces of a form.
class Cursor {
public:
    Cursor(const wchar16* text, size_t units) noexcept : at_(text), end_(text + units) {}

    bool AtEnd() const noexcept { return at_ == end_; }
    const wchar16* at() const noexcept { return at_; }

    // The units of `piece` next.
    bool Take(Units piece) noexcept {
        if (piece.empty()) return true;  // memcmp is never given the empty piece's null pointer
        if (static_cast<size_t>(end_ - at_) < piece.size() ||
            std::memcmp(at_, piece.data(), piece.size() * sizeof(wchar16)) != 0)
            return false;
        at_ += piece.size();
        return true;
    }

    // An int32 as %d writes it: an optional minus, then "0" or digits that
    // do not start with 0; never "-0".
    bool TakeNumber(int32_t* number) noexcept {
        const bool negative = at_ != end_ && *at_ == '-';
        if (negative) ++at_;
        if (at_ == end_ || !IsDigit(*at_)) return false;
        const wchar16* const first = at_;
        int64_t value = 0;
        for (; at_ != end_ && IsDigit(*at_); ++at_) {
            if (at_ - first == 10) return false;  // 11 digits exceed every int32
            value = value * 10 + (*at_ - '0');
        }
        if (*first == '0' && (at_ - first > 1 || negative)) return false;
        if (negative) value = -value;
        if (value < INT32_MIN || value > INT32_MAX) return false;
        *number = static_cast<int32_t>(value);
        return true;
    }

    // An SQL string literal that ends the text: a quote, units in which
    // every quote is doubled, the closing quote as the last unit.
    bool TakeLanguageLiteral(StatementLanguage* language) noexcept {
        if (at_ == end_ || *at_ != kQuote) return false;
        for (++at_; at_ != end_; ++at_) {
            wchar16 unit = *at_;
            if (unit == kQuote) {
                if (at_ + 1 == end_) {
                    ++at_;
                    return true;
                }
                if (at_[1] != kQuote) return false;  // a lone quote ends the literal early
                ++at_;
            }
            if (unit == 0 || language->length == kMaxLanguageUnits) return false;
            language->units[language->length++] = unit;
        }
        return false;  // never closed
    }

private:
    static bool IsDigit(wchar16 unit) noexcept { return unit >= '0' && unit <= '9'; }

    const wchar16* at_;
    const wchar16* end_;
};

// The part every form starts with: its head, "Table_" and the table number.
struct Prefix {
    bool matched = false;
    Cursor rest{nullptr, 0};  // after the number
    int32_t table = 0;
};

Prefix ParsePrefix(Units head, const wchar16* text, size_t units) noexcept {
    Prefix prefix;
    prefix.rest = Cursor(text, units);
    prefix.matched = prefix.rest.Take(head) && prefix.rest.Take(kTableStart) && prefix.rest.TakeNumber(&prefix.table);
    return prefix;
}

// Reads the rest of the text as `form` into `statement`; false when it is
// not of it.
bool ParseRest(const StatementForm& form, const Prefix& prefix, const wchar16* text, ModuleStatement& statement,
               ParameterSpans* spans) noexcept {
    if (!prefix.matched || (form.fixedTable && prefix.table != form.table)) return false;
    Cursor cursor = prefix.rest;
    ParameterSpans found;
    statement.kind = form.kind;
    statement.table = prefix.table;
    statement.id = 0;
    statement.language.length = 0;
    if (!cursor.Take(FamilyEnd(form.family)) || !cursor.Take(form.afterTable)) return false;
    found.idAt = static_cast<size_t>(cursor.at() - text);
    if (form.idName != nullptr && !cursor.TakeNumber(&statement.id)) return false;
    found.idUnits = static_cast<size_t>(cursor.at() - text) - found.idAt;
    if (!cursor.Take(form.afterId)) return false;
    found.languageAt = static_cast<size_t>(cursor.at() - text);
    if (form.hasLanguage && !cursor.TakeLanguageLiteral(&statement.language)) return false;
    found.languageUnits = static_cast<size_t>(cursor.at() - text) - found.languageAt;
    if (!cursor.AtEnd()) return false;
    if (spans != nullptr) *spans = found;
    return true;
}

// The forms tried by RecognizeStatement, those of one head together (so
// that the head and the table number are read once for them), the most
// frequent first.
constexpr StatementKind kRecognitionOrder[] = {StatementKind::DetailRows, StatementKind::LocalizedString,
                                               StatementKind::PackageRows, StatementKind::DetailProbe,
                                               StatementKind::PackageProbe};
static_assert(sizeof kRecognitionOrder / sizeof kRecognitionOrder[0] == kStatementKinds, "every form is tried");

void AppendAscii(WideText& out, const std::string& text) {
    for (const char c : text) out += static_cast<wchar16>(static_cast<unsigned char>(c));
}

std::string Ascii(Units units) {
    return std::string(units.begin(), units.end());  // the forms' pieces are ASCII
}

}  // namespace

std::string TableName(TableFamily family, int32_t number) {
    return Ascii(kTableStart) + std::to_string(number) + Ascii(FamilyEnd(family));
}

std::string DetailTableName(int32_t number) {
    return TableName(TableFamily::Detail, number);
}

std::string PackageTableName() {
    return TableName(TableFamily::DetailExt, kPackageTableNumber);
}

std::string StringTableName() {
    return TableName(TableFamily::Detail, kStringTableNumber);
}

bool IsNameableTableNumber(int32_t number) noexcept {
    return number >= 0;
}

bool IsUsableDetailTableNumber(int32_t number) noexcept {
    return IsNameableTableNumber(number) && number != kStringTableNumber;
}

ModuleStatement DetailProbe(int32_t detailTable) noexcept {
    ModuleStatement statement;
    statement.kind = StatementKind::DetailProbe;
    statement.table = detailTable;
    return statement;
}

ModuleStatement DetailRows(int32_t detailTable, int32_t applicationId) noexcept {
    ModuleStatement statement;
    statement.kind = StatementKind::DetailRows;
    statement.table = detailTable;
    statement.id = applicationId;
    return statement;
}

std::optional<ModuleStatement> LocalizedString(int32_t stringId, std::basic_string_view<wchar16> language) noexcept {
    if (language.size() > kMaxLanguageUnits) return std::nullopt;
    ModuleStatement statement;
    statement.kind = StatementKind::LocalizedString;
    statement.table = kStringTableNumber;
    statement.id = stringId;
    for (const wchar16 unit : language) {
        if (unit == 0) return std::nullopt;
        statement.language.units[statement.language.length++] = unit;
    }
    return statement;
}

ModuleStatement PackageProbe() noexcept {
    ModuleStatement statement;
    statement.kind = StatementKind::PackageProbe;
    statement.table = kPackageTableNumber;
    return statement;
}

ModuleStatement PackageRows(int32_t applicationId) noexcept {
    ModuleStatement statement;
    statement.kind = StatementKind::PackageRows;
    statement.table = kPackageTableNumber;
    statement.id = applicationId;
    return statement;
}

WideText StatementText(const ModuleStatement& statement) {
    const StatementForm& form = FormOf(statement.kind);
    WideText text(form.head);
    AppendAscii(text, TableName(form.family, form.fixedTable ? form.table : statement.table));
    text += form.afterTable;
    if (form.idName != nullptr) AppendAscii(text, std::to_string(statement.id));
    text += form.afterId;
    if (form.hasLanguage) {
        text += kQuote;
        for (const wchar16 unit : statement.language.view()) {
            text += unit;
            if (unit == kQuote) text += kQuote;
        }
        text += kQuote;
    }
    return text;
}

std::optional<ModuleStatement> RecognizeStatement(const wchar16* text, size_t units, ParameterSpans* spans) noexcept {
    if (text == nullptr) return std::nullopt;
    std::optional<ModuleStatement> statement(std::in_place);
    Prefix prefix;
    const wchar16* prefixHead = nullptr;
    for (const StatementKind kind : kRecognitionOrder) {
        const StatementForm& form = FormOf(kind);
        if (form.head.data() != prefixHead) {
            prefix = ParsePrefix(form.head, text, units);
            prefixHead = form.head.data();
        }
        if (ParseRest(form, prefix, text, *statement, spans)) return statement;
    }
    return std::nullopt;
}

std::optional<ModuleStatement> RecognizeStatementOf(StatementKind kind, const wchar16* text, size_t units,
                                                    ParameterSpans* spans) noexcept {
    if (text == nullptr) return std::nullopt;
    const StatementForm& form = FormOf(kind);
    std::optional<ModuleStatement> statement(std::in_place);
    if (!ParseRest(form, ParsePrefix(form.head, text, units), text, *statement, spans)) return std::nullopt;
    return statement;
}

const char* ReaderName(Reader reader) noexcept {
    switch (reader) {
        case Reader::GetDate: return "GetDate";
        case Reader::GetString: return "GetString";
        case Reader::GetDouble: return "GetDouble";
        case Reader::GetInt64: return "GetInt64";
        case Reader::GetInt32: return "GetInt32";
        case Reader::GetUInt32: return "GetUInt32";
    }
    return "?";
}

const StatementForm& FormOf(StatementKind kind) noexcept {
    return kForms[static_cast<size_t>(kind)];
}

const StatementForm* StatementForms() noexcept {
    return kForms;
}

std::string FormPattern(const StatementForm& form) {
    std::string pattern = Ascii(form.head);
    pattern += form.fixedTable ? TableName(form.family, form.table)
                               : Ascii(kTableStart) + "<table>" + Ascii(FamilyEnd(form.family));
    pattern += Ascii(form.afterTable);
    if (form.idName != nullptr) pattern += "<id>";
    pattern += Ascii(form.afterId);
    if (form.hasLanguage) pattern += "'<language>'";
    return pattern;
}

const char* Describe(OnFailedRead rule) noexcept {
    switch (rule) {
        case OnFailedRead::CountKept: return "the count stays as it was (0: the table counts as absent)";
        case OnFailedRead::ValueAbsent: return "the value stays absent (its getter answers E_FAIL)";
        case OnFailedRead::TextAbsent: return "the text stays absent, nothing is reported missing";
        case OnFailedRead::NextRow: return "the next row is tried; with none left the string is reported missing";
    }
    return "?";
}

const char* Describe(RowsRead rows) noexcept {
    switch (rows) {
        case RowsRead::FirstRow: return "the first row";
        case RowsRead::FirstUsableRow: return "rows up to the first whose String reads";
        case RowsRead::EveryRow: return "every row, one package each";
    }
    return "?";
}

const char* Describe(OnFailedQuery rule) noexcept {
    switch (rule) {
        case OnFailedQuery::Retried: return "asked again at once, 11 attempts in all; then the table counts as absent";
        case OnFailedQuery::IdSkipped: return "no record, and the ID is not reported missing";
        case OnFailedQuery::ResultIgnored: return "the result is not examined; no recordset: the string is reported missing";
        case OnFailedQuery::PackagesFail: return "GetPackages answers E_FAIL";
    }
    return "?";
}

}  // namespace appdetail::hostkit
