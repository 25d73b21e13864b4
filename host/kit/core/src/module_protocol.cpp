#include "appdetail/hostkit/module_protocol.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace appdetail::hostkit {
namespace {

using Units = std::basic_string_view<wchar16>;

// A literal's units without its terminator; the pieces are compared to a
// text unit for unit, as whole runs.
template <size_t N>
constexpr Units Piece(const wchar16 (&text)[N]) {
    return Units(text, N - 1);
}

constexpr Units kTableStart = Piece(APPDETAIL_CONTRACT_TEXT(APPDETAIL_TABLE_NAME_START));
constexpr Units kDetailEnd = Piece(APPDETAIL_CONTRACT_TEXT(APPDETAIL_TABLE_END_Detail));
constexpr Units kDetailExtEnd = Piece(APPDETAIL_CONTRACT_TEXT(APPDETAIL_TABLE_END_DetailExt));
constexpr wchar16 kQuote = APPDETAIL_LITERAL_QUOTE;

constexpr Units FamilyEnd(TableFamily family) noexcept {
    return family == TableFamily::Detail ? kDetailEnd : kDetailExtEnd;
}

constexpr Units kProbeHead = Piece(APPDETAIL_CONTRACT_TEXT(APPDETAIL_PROBE_HEAD));
constexpr Units kRowsHead = Piece(APPDETAIL_CONTRACT_TEXT(APPDETAIL_ROWS_HEAD));
constexpr Units kNothing;

// Each statement's columns, as the declaration lists them.
#define APPDETAIL_HOSTKIT_COLUMN(name, reader, holds, onFailedRead) ModuleColumn::name,
#define APPDETAIL_HOSTKIT_COLUMNS(kind, name, family, table, head, afterTable, idName, afterId, language, rows, \
                                  onFailedQuery, columns)                                                       \
    constexpr ModuleColumn k##kind##Columns[] = {columns(APPDETAIL_HOSTKIT_COLUMN)};
APPDETAIL_STATEMENTS(APPDETAIL_HOSTKIT_COLUMNS)
#undef APPDETAIL_HOSTKIT_COLUMNS
#undef APPDETAIL_HOSTKIT_COLUMN

// Every column list is a run of kColumnReads: a form points at its first.
template <size_t N>
constexpr bool IsRun(const ModuleColumn (&columns)[N]) {
    for (size_t i = 1; i < N; ++i) {
        if (static_cast<size_t>(columns[i]) != static_cast<size_t>(columns[0]) + i) return false;
    }
    return true;
}
#define APPDETAIL_HOSTKIT_RUN(kind, ...) static_assert(IsRun(k##kind##Columns), "a run of the column table");
APPDETAIL_STATEMENTS(APPDETAIL_HOSTKIT_RUN)
#undef APPDETAIL_HOSTKIT_RUN

template <size_t N>
constexpr const char* IdName(const char (&name)[N]) {
    return N > 1 ? name : nullptr;
}

// In StatementKind's order.
constexpr StatementForm kForms[kStatementKinds] = {
#define APPDETAIL_HOSTKIT_FORM(kind, name, family, table, head, afterTable, idName, afterId, language, rows, \
                               onFailedQuery, columns)                                                       \
    {StatementKind::kind,                                                                                    \
     name,                                                                                                   \
     TableFamily::family,                                                                                    \
     (table) != 0,                                                                                           \
     table,                                                                                                  \
     Piece(APPDETAIL_CONTRACT_TEXT(head)),                                                                   \
     Piece(APPDETAIL_CONTRACT_TEXT(afterTable)),                                                             \
     IdName(idName),                                                                                         \
     Piece(APPDETAIL_CONTRACT_TEXT(afterId)),                                                                \
     (language) != 0,                                                                                        \
     RowsRead::rows,                                                                                         \
     OnFailedQuery::onFailedQuery,                                                                           \
     &ReadOf(k##kind##Columns[0]),                                                                           \
     std::size(k##kind##Columns)},
    APPDETAIL_STATEMENTS(APPDETAIL_HOSTKIT_FORM)
#undef APPDETAIL_HOSTKIT_FORM
};

constexpr bool ColumnsInOrder() {
    for (size_t i = 0; i < std::size(kColumnReads); ++i) {
        if (static_cast<size_t>(kColumnReads[i].column) != i) return false;
    }
    return true;
}
static_assert(ColumnsInOrder(), "ReadOf indexes the columns by ModuleColumn");

constexpr bool InKindOrder() {
    for (size_t i = 0; i < kStatementKinds; ++i) {
        if (static_cast<size_t>(kForms[i].kind) != i) return false;
    }
    return true;
}
static_assert(InKindOrder(), "FormOf indexes the forms by kind");

// ---- Recognition ----------------------------------------------------------
//
// A text is read once, left to right: the units both heads share, then one
// unit picks the head, the rest of the head and "Table_", the table number;
// the table number then leaves one form of that head to try, or two (a fixed
// table's form first, then the form of any table). Each form's tail is read
// by code made for that form, so its pieces are compile-time constants.

// Every piece is compared to a text as a whole run; none holds a zero unit,
// so a run compared unit by unit over a terminated text stops at the
// terminator at the latest.
constexpr bool HoldsNoZero(Units piece) {
    for (const wchar16 unit : piece) {
        if (unit == 0) return false;
    }
    return true;
}
constexpr bool PiecesHoldNoZero() {
    for (const StatementForm& form : kForms) {
        if (!HoldsNoZero(form.head) || !HoldsNoZero(form.afterTable) || !HoldsNoZero(form.afterId)) return false;
    }
    return HoldsNoZero(kTableStart) && HoldsNoZero(kDetailEnd) && HoldsNoZero(kDetailExtEnd);
}
static_assert(PiecesHoldNoZero(), "a terminated text's comparison stops at a zero unit");

// The two heads: where they part, one unit tells which can follow.
constexpr size_t CommonLength(Units a, Units b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}
constexpr size_t kSharedHead = CommonLength(kProbeHead, kRowsHead);
static_assert(kSharedHead < kProbeHead.size() && kSharedHead < kRowsHead.size(), "the heads part at one unit");
constexpr bool EveryFormHasAKnownHead() {
    for (const StatementForm& form : kForms) {
        if (form.head != kProbeHead && form.head != kRowsHead) return false;
    }
    return true;
}
static_assert(EveryFormHasAKnownHead(), "RecognizeText reads these two heads");

// The pieces of the forms as types, so that each comparison is code made for
// its piece: a run of constant compares, stopping at the first unit that
// differs.
enum class Part { SharedHead, HeadRest, TableStart, FamilyEnd, AfterTable, AfterId };

template <size_t K, Part P>
constexpr Units PieceOf() {
    switch (P) {
        case Part::SharedHead: return kForms[K].head.substr(0, kSharedHead);
        case Part::HeadRest: return kForms[K].head.substr(kSharedHead);
        case Part::TableStart: return kTableStart;
        case Part::FamilyEnd: return FamilyEnd(kForms[K].family);
        case Part::AfterTable: return kForms[K].afterTable;
        case Part::AfterId: return kForms[K].afterId;
    }
    return kNothing;
}

template <size_t K, Part P>
struct FormPiece {
    static constexpr Units value = PieceOf<K, P>();
};

inline uint64_t Word(const wchar16* at) noexcept {
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

template <class P, size_t From, size_t... I>
bool SameUnits(const wchar16* at, std::index_sequence<I...>) noexcept {
    return ((at[From + I] == P::value[From + I]) && ...);
}

template <class P, size_t... W>
bool SameWords(const wchar16* at, std::index_sequence<W...>) noexcept {
    return ((Word(at + 4 * W) == Word(P::value.data() + 4 * W)) && ...);
}

// A text of known length: a piece compared four units to a word.
struct Counted {
    const wchar16* end;

    template <class P>
    bool Take(const wchar16*& at) const noexcept {
        constexpr size_t n = P::value.size();
        if (static_cast<size_t>(end - at) < n || !SameWords<P>(at, std::make_index_sequence<n / 4>()) ||
            !SameUnits<P, n / 4 * 4>(at, std::make_index_sequence<n % 4>()))
            return false;
        at += n;
        return true;
    }
    // The unit at `at`, 0 past the end (a zero unit and the end refuse alike).
    wchar16 Peek(const wchar16* at) const noexcept { return at != end ? *at : 0; }
    // A literal from `at` to the end can close: two units at least, the last a quote.
    bool MayCloseALiteral(const wchar16* at) const noexcept { return end - at >= 2 && end[-1] == kQuote; }
    bool AtEnd(const wchar16* at) const noexcept { return at == end; }
};

// A text up to its terminator: no unit past the first zero is read (it
// differs from every piece's units, so a comparison stops there at the latest).
struct Terminated {
    template <class P>
    bool Take(const wchar16*& at) const noexcept {
        constexpr size_t n = P::value.size();
        if (!SameUnits<P, 0>(at, std::make_index_sequence<n>())) return false;
        at += n;
        return true;
    }
    wchar16 Peek(const wchar16* at) const noexcept { return *at; }
    bool MayCloseALiteral(const wchar16*) const noexcept { return true; }
    bool AtEnd(const wchar16* at) const noexcept { return *at == 0; }
};

// An int32 as %d writes it: an optional minus, then "0" or digits that do
// not start with 0; never "-0". One pass, over at most the 10 digits an
// int32 has (the loop has a fixed bound, so it is unrolled) and the unit
// after them.
template <class Text>
[[gnu::always_inline]] inline bool TakeNumber(const Text& text, const wchar16*& at, int32_t* number) noexcept {
    constexpr size_t kMostDigits = 10;
    const bool negative = text.Peek(at) == '-';
    const wchar16* const first = at + (negative ? 1 : 0);
    unsigned digit = static_cast<unsigned>(text.Peek(first)) - '0';
    if (digit > 9) return false;
    uint64_t value = digit;
    size_t digits = 1;
    for (; digits < kMostDigits; ++digits) {
        digit = static_cast<unsigned>(text.Peek(first + digits)) - '0';
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    if (digits == kMostDigits && static_cast<unsigned>(text.Peek(first + digits)) - '0' <= 9) return false;
    if (*first == '0' && (digits > 1 || negative)) return false;
    if (value > (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) return false;
    *number = static_cast<int32_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    at = first + digits;
    return true;
}

// An SQL string literal that ends the text: a quote, units in which every
// quote is doubled, the closing quote as the last unit. Where the text's end
// is known, its last unit must be that quote; every read then stops there at
// the latest, as over a terminated text it stops at the terminator.
template <class Text>
bool TakeLanguageLiteral(const Text& text, const wchar16*& at, StatementLanguage* language) noexcept {
    if (!text.MayCloseALiteral(at) || *at != kQuote) return false;
    uint8_t length = 0;
    for (const wchar16* p = at + 1;; ++p) {
        const wchar16 unit = *p;
        if (unit == kQuote) {
            if (text.AtEnd(p + 1)) {
                language->length = length;
                at = p + 1;
                return true;
            }
            if (p[1] != kQuote) return false;  // a lone quote ends the literal early
            ++p;
            if (text.AtEnd(p + 1)) return false;  // never closed
        } else if (unit == 0) {
            return false;
        }
        if (length == kMaxLanguageUnits) return false;
        language->units[length++] = unit;
    }
}

// Reads the text from the ID on (where a form without one has its end) as
// the form of kind K; statement.kind and statement.table are set.
template <size_t K, class Text>
bool TakeParameters(const Text& text, const wchar16* start, const wchar16* at, ModuleStatement& statement,
                    ParameterSpans* spans) noexcept {
    constexpr const StatementForm& form = kForms[K];
    statement.id = 0;
    statement.language.length = 0;
    ParameterSpans found;
    found.idAt = static_cast<size_t>(at - start);
    if constexpr (form.idName != nullptr) {
        if (!TakeNumber(text, at, &statement.id)) return false;
        found.idUnits = static_cast<size_t>(at - start) - found.idAt;
    }
    if (!text.template Take<FormPiece<K, Part::AfterId>>(at)) return false;
    found.languageAt = static_cast<size_t>(at - start);
    if constexpr (form.hasLanguage) {
        if (!TakeLanguageLiteral(text, at, &statement.language)) return false;
        found.languageUnits = static_cast<size_t>(at - start) - found.languageAt;
    }
    if (!text.AtEnd(at)) return false;
    if (spans != nullptr) *spans = found;
    return true;
}

// Reads the text after the table number as the form of kind K.
template <size_t K, class Text>
bool TakeTail(const Text& text, const wchar16* start, const wchar16* at, ModuleStatement& statement,
              ParameterSpans* spans) noexcept {
    statement.kind = kForms[K].kind;
    return text.template Take<FormPiece<K, Part::FamilyEnd>>(at) &&
           text.template Take<FormPiece<K, Part::AfterTable>>(at) &&
           TakeParameters<K>(text, start, at, statement, spans);
}

constexpr size_t Index(StatementKind kind) {
    return static_cast<size_t>(kind);
}

// The head of form K from its unit kSharedHead on, "Table_" and the table number.
template <size_t K, class Text>
bool TakeTable(const Text& text, const wchar16*& at, int32_t* table) noexcept {
    return text.template Take<FormPiece<K, Part::HeadRest>>(at) &&
           text.template Take<FormPiece<K, Part::TableStart>>(at) && TakeNumber(text, at, table);
}

template <size_t K, size_t HeadOf>
constexpr bool kSameHead = kForms[K].head == kForms[HeadOf].head;

// The forms with the head of form HeadOf, those of a fixed table first (the
// table number picks at most one of them), then those of any table.
template <size_t HeadOf, class Text, size_t... K>
bool TakeFormOfHead(const Text& text, const wchar16* start, const wchar16* at, ModuleStatement& statement,
                    ParameterSpans* spans, std::index_sequence<K...>) noexcept {
    const int32_t table = statement.table;
    return ((kSameHead<K, HeadOf> && kForms[K].fixedTable && table == kForms[K].table &&
             TakeTail<K>(text, start, at, statement, spans)) ||
            ...) ||
           ((kSameHead<K, HeadOf> && !kForms[K].fixedTable && TakeTail<K>(text, start, at, statement, spans)) || ...);
}

// The text past the units both heads share, as a form with the head of form HeadOf.
template <size_t HeadOf, class Text>
std::optional<ModuleStatement> RecognizeWithHead(const Text& text, const wchar16* start, const wchar16* at,
                                                 ParameterSpans* spans) noexcept {
    std::optional<ModuleStatement> statement(std::in_place);  // the one object returned: no copy
    if (!TakeTable<HeadOf>(text, at, &statement->table) ||
        !TakeFormOfHead<HeadOf>(text, start, at, *statement, spans, std::make_index_sequence<kStatementKinds>()))
        statement.reset();
    return statement;
}

constexpr size_t kRowsForm = Index(StatementKind::DetailRows);    // a form with kRowsHead
constexpr size_t kProbeForm = Index(StatementKind::DetailProbe);  // a form with kProbeHead
static_assert(kForms[kRowsForm].head == kRowsHead && kForms[kProbeForm].head == kProbeHead, "one form of each head");

template <class Text>
std::optional<ModuleStatement> RecognizeText(const Text& text, const wchar16* start, ParameterSpans* spans) noexcept {
    const wchar16* at = start;
    if (!text.template Take<FormPiece<kRowsForm, Part::SharedHead>>(at)) return std::nullopt;
    const wchar16 unit = text.Peek(at);
    if (unit == kRowsHead[kSharedHead]) return RecognizeWithHead<kRowsForm>(text, start, at, spans);
    if (unit == kProbeHead[kSharedHead]) return RecognizeWithHead<kProbeForm>(text, start, at, spans);
    return std::nullopt;
}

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
    return RecognizeText(Counted{text + units}, text, spans);
}

std::optional<ModuleStatement> RecognizeTerminatedStatement(const wchar16* text, ParameterSpans* spans) noexcept {
    if (text == nullptr) return std::nullopt;
    return RecognizeText(Terminated{}, text, spans);
}

const char* ReaderName(Reader reader) noexcept {
    switch (reader) {
#define APPDETAIL_HOSTKIT_READER(name, slot) \
    case Reader::name: return #name;
        APPDETAIL_READERS(APPDETAIL_HOSTKIT_READER)
#undef APPDETAIL_HOSTKIT_READER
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

#define APPDETAIL_HOSTKIT_RULE(rule, meaning) \
    case Rule::rule: return meaning;

const char* Describe(OnFailedRead rule) noexcept {
    using Rule = OnFailedRead;
    switch (rule) { APPDETAIL_FAILED_READ_RULES(APPDETAIL_HOSTKIT_RULE) }
    return "?";
}

const char* Describe(RowsRead rows) noexcept {
    using Rule = RowsRead;
    switch (rows) { APPDETAIL_ROW_RULES(APPDETAIL_HOSTKIT_RULE) }
    return "?";
}

const char* Describe(OnFailedQuery rule) noexcept {
    using Rule = OnFailedQuery;
    switch (rule) { APPDETAIL_FAILED_QUERY_RULES(APPDETAIL_HOSTKIT_RULE) }
    return "?";
}

#undef APPDETAIL_HOSTKIT_RULE

}  // namespace appdetail::hostkit
