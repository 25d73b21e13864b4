// The cacheable form of a query text: the text with its integer and string
// literals replaced by numbered parameters (?1, ?2, ...), and the literals to
// bind to them. Texts that differ only in those literals share one template,
// so one prepared statement serves them all.
//
// The module's own statements (appdetail/hostkit/module_protocol.h) are
// taken from the recognizer, with no lexing: the ID becomes ?1 (bound with
// its sign) and a lookup's language ?2; a probe, whose only varying part is
// the table name, is its own template. Any other text goes to the lexer.
//
// The lexer rewrites only a single SELECT, and only where a bound value
// means what the literal meant. A template is refused (the caller runs the
// text as it stands) when:
//   - the text is not one SELECT (DDL, PRAGMA, DML, WITH, EXPLAIN, a second
//     statement after a semicolon);
//   - a literal stands in an ORDER BY or GROUP BY clause (an integer there is
//     a column position), or in LIMIT/OFFSET;
//   - the text holds OVER, FILTER or WINDOW, or IS [NOT] DISTINCT FROM, whose
//     clauses this lexer does not follow;
//   - the text holds parameters of its own, an unterminated literal, quoted
//     name or comment, a number running into a name, or any unit SQLite's
//     tokenizer would not take: whatever the lexer is unsure of.
// Literals that stay in the text as they are (still part of the template):
//   - every literal in a select list, at any depth: an expression's text
//     names its result column ("SELECT 5" answers a column named "5");
//   - hex, real and blob literals, and integers beyond 64 bits (their
//     meaning hangs on their spelling, e.g. -9223372036854775808).
// Comments and spacing stay as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

// A literal taken out of the text, bound to parameter ?(index + 1).
struct TemplateLiteral {
    enum class Kind { Integer, Text };
    Kind kind;
    int64_t integer;       // Integer: its value
    const wchar16* text;   // Text: the units between the quotes, in the original text
    size_t units;          //       their count
    bool doubledQuotes;    //       true when '' stands in it for one quote
    const wchar16* token;  // the whole literal in the original text, quotes included
    size_t tokenUnits;
};

struct StatementTemplate {
    WideText key;                          // the rewritten text
    std::vector<TemplateLiteral> literals; // in parameter order
    bool module = false;                   // the text is one of the module's statements:
    ModuleStatement statement;             // this one
};

// Fills `out` (cleared first, its storage reused) with the template of
// `sql`; false when `sql` must run as it stands. May throw std::bad_alloc.
bool MakeStatementTemplate(const wchar16* sql, StatementTemplate& out);

// A text literal's value: its units with every '' made one quote.
void LiteralText(const TemplateLiteral& literal, WideText& out);

// What a text that made a template holds between its literals, and the
// literals' kinds: a later text with the very same units between literals
// of the same kinds makes the same template, which MatchTemplateShape tells
// without lexing the text again. A module statement's shape is its kind and
// table: every text the recognizer gives with both makes the same template;
// its one run is the text before the first literal (a probe's whole text),
// compared before the recognizer is asked to read the rest.
struct TemplateShape {
    std::vector<WideText> between;                // literals + 1 runs of units (module: 1)
    std::vector<TemplateLiteral::Kind> kinds;
    bool module = false;
    StatementKind kind = StatementKind::DetailProbe;
    int32_t table = 0;
};

// Records the shape of `sql`, for which MakeStatementTemplate filled `made`.
// May throw std::bad_alloc.
void RecordTemplateShape(const wchar16* sql, const StatementTemplate& made, TemplateShape& shape);

// True when `sql`, of `units` units before its terminator, has `shape`;
// `literals` then holds its literals, exactly as MakeStatementTemplate would
// give them (the template's key is the one the shape was recorded with).
// False leaves `literals` unspecified. A module shape's match also gives
// the statement the recognizer made of the text at *recognized (when not
// null), so that nothing recognizes it twice. May throw std::bad_alloc.
bool MatchTemplateShape(const wchar16* sql, size_t units, const TemplateShape& shape,
                        std::vector<TemplateLiteral>& literals, ModuleStatement* recognized = nullptr);

}  // namespace appdetail::hostkit
