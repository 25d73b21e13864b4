#include "statement_cache/statement_template.h"

#include <cstring>
#include <optional>

namespace appdetail::hostkit {
namespace {

// Parentheses nest this deep at most in a cacheable text.
constexpr size_t kMaxDepth = 64;
// Literals taken out of one text at most (SQLite's historic parameter limit).
constexpr size_t kMaxParameters = 999;

// Tokens as SQLite's tokenizer cuts them, as far as a template needs.
enum class Token {
    End,         // the terminating zero
    Blank,       // spaces and comments
    Word,        // a name or keyword, unquoted
    QuotedName,  // "name", `name`, [name]
    String,      // '...'
    Integer,     // decimal digits whose value fits 64 bits
    OtherNumber, // hex, real, or an integer beyond 64 bits
    Blob,        // x'...'
    Open,        // (
    Close,       // )
    Semicolon,
    Operator,
    Unsure,      // anything SQLite might read otherwise than this lexer
};

bool IsSpace(wchar16 u) {
    return u == ' ' || u == '\t' || u == '\n' || u == '\f' || u == '\r';
}
bool IsDigit(wchar16 u) {
    return u >= '0' && u <= '9';
}
bool IsHexDigit(wchar16 u) {
    return IsDigit(u) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}
// SQLite takes every non-ASCII unit as part of a name.
bool IsNameStart(wchar16 u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}
bool IsNameUnit(wchar16 u) {
    return IsNameStart(u) || IsDigit(u) || u == '$';
}
bool IsOperator(wchar16 u) {
    switch (u) {
        case '-': case '+': case '*': case '/': case '%': case '=': case '<': case '>':
        case '!': case ',': case '&': case '~': case '|': case '.':
            return true;
        default:
            return false;
    }
}

// A quoted run from `at` (on the opening quote) to past its closing quote; a
// doubled closing quote stands for one. Null when it is not closed.
const wchar16* SkipQuoted(const wchar16* at, wchar16 close, bool* doubled) {
    for (const wchar16* p = at + 1; *p != 0; ++p) {
        if (*p != close) continue;
        if (p[1] != close || close == ']') return p + 1;
        *doubled = true;
        ++p;
    }
    return nullptr;
}

// A number from `at`; an Integer's value goes to *integer.
Token ScanNumber(const wchar16* at, const wchar16** end, int64_t* integer) {
    const wchar16* p = at;
    Token kind = Token::Integer;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2])) {
        for (p += 2; IsHexDigit(*p); ++p) {
        }
        kind = Token::OtherNumber;
    } else {
        uint64_t value = 0;
        for (; IsDigit(*p); ++p) {
            const uint64_t digit = static_cast<uint64_t>(*p - '0');
            if (value > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) kind = Token::OtherNumber;
            value = value * 10 + digit;
        }
        if (*p == '.') {
            for (++p; IsDigit(*p); ++p) {
            }
            kind = Token::OtherNumber;
        }
        if ((*p == 'e' || *p == 'E') && (IsDigit(p[1]) || ((p[1] == '+' || p[1] == '-') && IsDigit(p[2])))) {
            for (p += 2; IsDigit(*p); ++p) {
            }
            kind = Token::OtherNumber;
        }
        if (kind == Token::Integer) *integer = static_cast<int64_t>(value);
    }
    *end = p;
    // "12abc" is one illegal token to SQLite.
    return IsNameUnit(*p) ? Token::Unsure : kind;
}

// The token at `at`; *end is past it. *doubled tells whether a string holds
// '', *integer is an Integer's value.
Token Scan(const wchar16* at, const wchar16** end, bool* doubled, int64_t* integer) {
    const wchar16 u = at[0];
    *end = at + 1;
    *doubled = false;
    if (u == 0) {
        *end = at;
        return Token::End;
    }
    if (IsSpace(u)) {
        const wchar16* p = at;
        while (IsSpace(*p)) ++p;
        *end = p;
        return Token::Blank;
    }
    if (u == '-' && at[1] == '-') {
        const wchar16* p = at;
        while (*p != 0 && *p != '\n') ++p;
        *end = p;
        return Token::Blank;
    }
    if (u == '/' && at[1] == '*') {
        for (const wchar16* p = at + 2; *p != 0; ++p) {
            if (p[0] == '*' && p[1] == '/') {
                *end = p + 2;
                return Token::Blank;
            }
        }
        return Token::Unsure;  // SQLite would run it to the end of the text
    }
    if (u == '\'' || u == '"' || u == '`' || u == '[') {
        const wchar16* past = SkipQuoted(at, u == '[' ? ']' : u, doubled);
        if (past == nullptr) return Token::Unsure;
        *end = past;
        return u == '\'' ? Token::String : Token::QuotedName;
    }
    if ((u == 'x' || u == 'X') && at[1] == '\'') {
        const wchar16* p = at + 2;
        while (IsHexDigit(*p)) ++p;
        if (*p != '\'' || (p - at) % 2 != 0) return Token::Unsure;
        *end = p + 1;
        return Token::Blob;
    }
    if (IsDigit(u) || (u == '.' && IsDigit(at[1]))) return ScanNumber(at, end, integer);
    if (IsNameStart(u)) {
        const wchar16* p = at;
        while (IsNameUnit(*p)) ++p;
        *end = p;
        return Token::Word;
    }
    if (u == '(') return Token::Open;
    if (u == ')') return Token::Close;
    if (u == ';') return Token::Semicolon;
    if (IsOperator(u)) return Token::Operator;
    return Token::Unsure;  // parameters (? : @ $ #) and units SQLite refuses
}

// The words that steer a template; every other word is a name.
enum class Keyword {
    None,
    Select,      // starts a select list
    Distinct,
    From,
    Other,       // WHERE, HAVING, ...: literals after it become parameters
    Positional,  // ORDER, GROUP, LIMIT, OFFSET
    Refused,     // OVER, FILTER, WINDOW
};

struct KeywordEntry {
    const char* word;  // upper case
    size_t length;
    Keyword keyword;
};

constexpr KeywordEntry kKeywords[] = {
    {"SELECT", 6, Keyword::Select},    {"DISTINCT", 8, Keyword::Distinct}, {"FROM", 4, Keyword::From},
    {"WHERE", 5, Keyword::Other},      {"HAVING", 6, Keyword::Other},      {"VALUES", 6, Keyword::Other},
    {"UNION", 5, Keyword::Other},      {"INTERSECT", 9, Keyword::Other},   {"EXCEPT", 6, Keyword::Other},
    {"ORDER", 5, Keyword::Positional}, {"GROUP", 5, Keyword::Positional},  {"LIMIT", 5, Keyword::Positional},
    {"OFFSET", 6, Keyword::Positional}, {"OVER", 4, Keyword::Refused},     {"FILTER", 6, Keyword::Refused},
    {"WINDOW", 6, Keyword::Refused},
};

wchar16 Upper(wchar16 u) {
    return u >= 'a' && u <= 'z' ? static_cast<wchar16>(u - ('a' - 'A')) : u;
}

// Most words are names: they are let go on their length and first letter.
constexpr uint32_t kKeywordLengths = 1u << 4 | 1u << 5 | 1u << 6 | 1u << 8 | 1u << 9;
constexpr uint32_t Letter(char c) {
    return 1u << (c - 'A');
}
constexpr uint32_t kKeywordInitials = Letter('S') | Letter('D') | Letter('F') | Letter('W') | Letter('H') |
                                      Letter('V') | Letter('U') | Letter('I') | Letter('E') | Letter('O') |
                                      Letter('G') | Letter('L');

Keyword Classify(const wchar16* begin, const wchar16* end) {
    const size_t length = static_cast<size_t>(end - begin);
    const wchar16 first = Upper(*begin);
    if (length > 9 || (kKeywordLengths & (1u << length)) == 0) return Keyword::None;
    if (first < 'A' || first > 'Z' || (kKeywordInitials & Letter(static_cast<char>(first))) == 0) return Keyword::None;
    for (const KeywordEntry& entry : kKeywords) {
        if (entry.length != length || static_cast<wchar16>(entry.word[0]) != first) continue;
        size_t i = 1;
        while (i < length && Upper(begin[i]) == static_cast<wchar16>(entry.word[i])) ++i;
        if (i == length) return entry.keyword;
    }
    return Keyword::None;
}

// What the literals of a clause may become.
enum class Clause : uint8_t {
    Other,       // parameters
    SelectList,  // stay as written: they name result columns
    Positional,  // ORDER BY, GROUP BY, LIMIT, OFFSET: refuse the template
};

// One parenthesis level: its own clause, and the strongest rule of the
// levels around it.
struct Level {
    Clause clause = Clause::Other;
    Clause outer = Clause::Other;
};

Clause Strongest(Clause a, Clause b) {
    // SelectList wins: a literal left as written means what it always meant.
    if (a == Clause::SelectList || b == Clause::SelectList) return Clause::SelectList;
    if (a == Clause::Positional || b == Clause::Positional) return Clause::Positional;
    return Clause::Other;
}

// A keyword's effect on the level it stands in; false refuses the template.
bool ApplyKeyword(Keyword keyword, bool afterDistinct, Level& level) {
    switch (keyword) {
        case Keyword::Refused:
            return false;
        case Keyword::Select:
            level.clause = Clause::SelectList;
            return true;
        case Keyword::From:
            // IS [NOT] DISTINCT FROM is an operator, not the start of a FROM clause.
            if (afterDistinct) return false;
            level.clause = Clause::Other;
            return true;
        case Keyword::Other:
            level.clause = Clause::Other;
            return true;
        case Keyword::Positional:
            level.clause = Clause::Positional;
            return true;
        default:
            return true;
    }
}

void AppendNumber(WideText& out, size_t number) {
    wchar16 digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<wchar16>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0) out += digits[--count];
}

// The literals of a module statement, where the recognizer found them: the
// ID (signed, minus sign and all) and a lookup's language literal. The
// probes have none: their table name makes their template.
void ModuleLiterals(const wchar16* sql, const ModuleStatement& statement, const ParameterSpans& spans,
                    std::vector<TemplateLiteral>& literals) {
    literals.clear();
    if (spans.idUnits == 0) return;
    literals.push_back(
        {TemplateLiteral::Kind::Integer, statement.id, nullptr, 0, false, sql + spans.idAt, spans.idUnits});
    if (spans.languageUnits == 0) return;
    const wchar16* const token = sql + spans.languageAt;
    const bool doubled = spans.languageUnits - 2 != statement.language.length;
    literals.push_back({TemplateLiteral::Kind::Text, 0, token + 1, spans.languageUnits - 2, doubled, token,
                        spans.languageUnits});
}

// The text with each literal made its parameter.
void ModuleKey(const wchar16* sql, size_t units, const std::vector<TemplateLiteral>& literals, WideText& key) {
    const wchar16* copied = sql;
    for (size_t i = 0; i < literals.size(); ++i) {
        key.append(copied, literals[i].token);
        key += static_cast<wchar16>('?');
        AppendNumber(key, i + 1);
        copied = literals[i].token + literals[i].tokenUnits;
    }
    key.append(copied, sql + units);
}

}  // namespace

bool MakeStatementTemplate(const wchar16* sql, StatementTemplate& out) {
    out.key.clear();
    out.literals.clear();
    out.module = false;
    if (sql == nullptr) return false;
    const size_t units = WideLength(sql);
    ParameterSpans spans;
    if (const std::optional<ModuleStatement> statement = RecognizeStatement(sql, units, &spans)) {
        out.module = true;
        out.statement = *statement;
        ModuleLiterals(sql, *statement, spans, out.literals);
        ModuleKey(sql, units, out.literals, out.key);
        return true;
    }

    Level levels[kMaxDepth];
    size_t depth = 0;
    bool started = false;        // the first token, SELECT, was seen
    bool ended = false;          // a semicolon closed the statement
    bool afterDistinct = false;  // the latest token was the word DISTINCT
    const wchar16* copied = sql; // the text before this is in the key
    const wchar16* at = sql;
    for (;;) {
        const wchar16* end = nullptr;
        bool doubled = false;
        int64_t integer = 0;
        const Token token = Scan(at, &end, &doubled, &integer);
        if (token == Token::End) break;
        if (token == Token::Unsure) return false;
        if (token == Token::Blank) {
            at = end;
            continue;
        }
        if (ended && token != Token::Semicolon) return false;  // a second statement
        const Keyword keyword = token == Token::Word ? Classify(at, end) : Keyword::None;
        if (!started && keyword != Keyword::Select) return false;
        started = true;

        Level& level = levels[depth];
        switch (token) {
            case Token::Word:
                if (!ApplyKeyword(keyword, afterDistinct, level)) return false;
                break;
            case Token::Open:
                if (depth + 1 == kMaxDepth) return false;
                levels[depth + 1] = Level{Clause::Other, Strongest(level.clause, level.outer)};
                ++depth;
                break;
            case Token::Close:
                if (depth == 0) return false;
                --depth;
                break;
            case Token::Semicolon:
                if (depth != 0) return false;
                ended = true;
                break;
            case Token::String:
            case Token::Integer: {
                const Clause rule = Strongest(level.clause, level.outer);
                if (rule == Clause::Positional) return false;
                if (rule == Clause::SelectList) break;
                if (out.literals.size() == kMaxParameters) return false;
                TemplateLiteral literal{TemplateLiteral::Kind::Text,
                                        0,
                                        at + 1,
                                        static_cast<size_t>(end - at - 2),
                                        doubled,
                                        at,
                                        static_cast<size_t>(end - at)};
                if (token == Token::Integer) {
                    literal.kind = TemplateLiteral::Kind::Integer;
                    literal.integer = integer;
                }
                out.literals.push_back(literal);
                out.key.append(copied, at);
                out.key += static_cast<wchar16>('?');
                AppendNumber(out.key, out.literals.size());
                // "'a'5" must not become "?15".
                if (IsNameUnit(*end)) out.key += static_cast<wchar16>(' ');
                copied = end;
                break;
            }
            default:
                break;
        }
        afterDistinct = keyword == Keyword::Distinct;
        at = end;
    }
    if (!started || depth != 0) return false;
    out.key.append(copied, at);
    return true;
}

void LiteralText(const TemplateLiteral& literal, WideText& out) {
    out.clear();
    for (size_t i = 0; i < literal.units; ++i) {
        out += literal.text[i];
        if (literal.text[i] == '\'') ++i;  // the second quote of ''
    }
}

void RecordTemplateShape(const wchar16* sql, const StatementTemplate& made, TemplateShape& shape) {
    shape.between.clear();
    shape.kinds.clear();
    shape.module = made.module;
    shape.kind = made.statement.kind;
    shape.table = made.statement.table;
    if (made.module) {
        // Up to the first literal, a text of this kind and table is this one.
        shape.between.emplace_back(sql, made.literals.empty() ? sql + WideLength(sql) : made.literals[0].token);
        return;
    }
    const wchar16* copied = sql;
    for (const TemplateLiteral& literal : made.literals) {
        shape.between.emplace_back(copied, literal.token);
        shape.kinds.push_back(literal.kind);
        copied = literal.token + literal.tokenUnits;
    }
    shape.between.emplace_back(copied);
}

// Why a match is exact: the lexer reads left to right, so over units equal
// to the recorded text's it takes the same tokens in the same clauses; at
// each literal it is the lexer's own Scan that takes the token, which must
// be a literal of the recorded kind; the units after it are again the
// recorded ones, which decided where the recorded literal ended, and decide
// the same here (Scan looks at them alike).
bool MatchTemplateShape(const wchar16* sql, size_t units, const TemplateShape& shape,
                        std::vector<TemplateLiteral>& literals, ModuleStatement* recognized) {
    literals.clear();
    if (sql == nullptr) return false;
    if (shape.module) {
        // The recorded prefix first: most texts of other shapes differ in it.
        const WideText& prefix = shape.between[0];
        if (units < prefix.size() || std::memcmp(sql, prefix.data(), prefix.size() * sizeof(wchar16)) != 0)
            return false;
        if (shape.kind == StatementKind::DetailProbe || shape.kind == StatementKind::PackageProbe) {
            if (units != prefix.size()) return false;  // the very text: no literal
            if (recognized != nullptr)
                *recognized = shape.kind == StatementKind::DetailProbe ? DetailProbe(shape.table) : PackageProbe();
            return true;
        }
        // The prefix is the recorded text's up to its ID: only the rest is read.
        ParameterSpans spans;
        const std::optional<ModuleStatement> statement =
            RecognizeStatementFrom(shape.kind, shape.table, sql, units, prefix.size(), &spans);
        if (!statement) return false;
        ModuleLiterals(sql, *statement, spans, literals);
        if (recognized != nullptr) *recognized = *statement;
        return true;
    }
    if (shape.between.empty()) return false;
    const wchar16* at = sql;
    const wchar16* const end = sql + units;
    for (size_t i = 0;; ++i) {
        // The text's length is known, so each run is compared whole, with no
        // read past the terminator.
        const WideText& run = shape.between[i];
        if (static_cast<size_t>(end - at) < run.size() ||
            std::memcmp(at, run.data(), run.size() * sizeof(wchar16)) != 0)
            return false;
        at += run.size();
        if (i == shape.kinds.size()) return at == end;
        const TemplateLiteral::Kind kind = shape.kinds[i];
        const wchar16* past = nullptr;
        bool doubled = false;
        int64_t integer = 0;
        const Token token = Scan(at, &past, &doubled, &integer);
        if (token != (kind == TemplateLiteral::Kind::Integer ? Token::Integer : Token::String)) return false;
        literals.push_back(TemplateLiteral{kind, integer, at + 1, static_cast<size_t>(past - at - 2), doubled, at,
                                           static_cast<size_t>(past - at)});
        at = past;
    }
}

}  // namespace appdetail::hostkit
