// MakeStatementTemplate: which texts become templates, the template text, and
// the literals taken out of them.
#include "statement_cache/statement_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "kit_test_support.h"

namespace {

using appdetail::hostkit::LiteralText;
using appdetail::hostkit::MakeStatementTemplate;
using appdetail::hostkit::MatchTemplateShape;
using appdetail::hostkit::RecordTemplateShape;
using appdetail::hostkit::TemplateShape;
using appdetail::hostkit::StatementTemplate;
using appdetail::hostkit::TemplateLiteral;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::WideText;
using hostkit_test::Utf8;

// The literals as "5 'en-US'": integers in decimal, texts quoted as their
// values (quotes not doubled).
std::string Literals(const StatementTemplate& shape) {
    std::string out;
    for (const TemplateLiteral& literal : shape.literals) {
        // Even an empty text writes its two quotes, so out is empty only ahead of the first
        // literal and the blank falls between literals alone: the integer 7 and an empty text give
        // "7 ''".
        if (!out.empty()) out += ' ';
        if (literal.kind == TemplateLiteral::Kind::Integer) {
            // The number is printed from its value, so its spelling is lost: 042 shows as 42.
            // Where the lexer leaves a minus sign in the template, the literal shows without it,
            // as 5 for -5.
            out += std::to_string(literal.integer);
        } else {
            // The text arrives with its doubled quotes already made single, and nothing doubles
            // them again here. 'o''b''' in the SQL has the value o'b' and is written 'o'b'', and
            // '''' comes out as three quotes.
            WideText text;
            LiteralText(literal, text);
            out += "'" + Utf8(text) + "'";
        }
    }
    return out;
}

// One text and what must come of it. With a null key the literals field is not looked at, so such
// rows leave it empty. With a key, both fields are compared exactly, blanks and letter case
// included.
struct Case {
    const char* label;
    const char* sql;
    const char* key;       // null: no template
    const char* literals;  // as Literals() writes them
};

void Check(const Case& c) {
    SCOPED_TRACE(std::string(c.label) + ": " + c.sql);
    StatementTemplate shape;
    // The key starts out filled so that a call which reports success but leaves the key alone, or
    // appends to it, cannot pass. When a template is wrongly made, the key is only printed, to
    // show what came out.
    shape.key = ToUtf16("left over from an earlier text");
    const WideText sql = ToUtf16(c.sql);
    const bool made = MakeStatementTemplate(sql.c_str(), shape);
    if (c.key == nullptr) {
        EXPECT_FALSE(made) << "template " << Utf8(shape.key);
        return;
    }
    // A failed ASSERT_TRUE returns from Check alone: this case's key and literals are then not
    // compared, but the caller's loop still goes on to its next case.
    ASSERT_TRUE(made);
    EXPECT_EQ(Utf8(shape.key), c.key);
    EXPECT_EQ(Literals(shape), c.literals);
}

// The module's statements are taken from the recognizer: the ID, with its
// sign, is ?1, the language ?2; a probe is its own template.
TEST(StatementTemplate, TheModulesQueriesBecomeTemplates) {
    // A module probe keeps its literals in the key, so two probed tables make two templates. The
    // letter case of one keyword decides who reads a row query: with "where" the ID -5 gives "=
    // ?1" and the literal -5, with "WHERE" it gives "= -?1" and the literal 5, the sign left in
    // the text. 042 is lexed too, yet ends at the same key as the module's own row query. The
    // probe for 'other' is not the module's and gives up both its texts, as ?1 and ?2.
    const Case cases[] = {
        {"detail probe", "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1000_Detail'",
         "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1000_Detail'", ""},
        {"package probe",
         "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1001_Detail_Ext';",
         "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1001_Detail_Ext';", ""},
        {"row query", "SELECT * FROM Table_1000_Detail where ApplicationID = 3001",
         "SELECT * FROM Table_1000_Detail where ApplicationID = ?1", "3001"},
        {"row query, negative ID", "SELECT * FROM Table_1000_Detail where ApplicationID = -5",
         "SELECT * FROM Table_1000_Detail where ApplicationID = ?1", "-5"},
        {"row query, ID 0", "SELECT * FROM Table_0_Detail where ApplicationID = 0",
         "SELECT * FROM Table_0_Detail where ApplicationID = ?1", "0"},
        {"package query, most negative ID", "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = -2147483648",
         "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = ?1", "-2147483648"},
        {"lookup", "SELECT * FROM Table_1002_Detail WHERE StringID = 101 AND Language = 'en-US'",
         "SELECT * FROM Table_1002_Detail WHERE StringID = ?1 AND Language = ?2", "101 'en-US'"},
        {"lookup, doubled quotes", "SELECT * FROM Table_1002_Detail WHERE StringID = 7 AND Language = 'o''b'''",
         "SELECT * FROM Table_1002_Detail WHERE StringID = ?1 AND Language = ?2", "7 'o'b''"},
        {"lookup, empty language", "SELECT * FROM Table_1002_Detail WHERE StringID = 7 AND Language = ''",
         "SELECT * FROM Table_1002_Detail WHERE StringID = ?1 AND Language = ?2", "7 ''"},
        {"lookup, most negative ID", "SELECT * FROM Table_1002_Detail WHERE StringID = -2147483648 AND Language = 'x'",
         "SELECT * FROM Table_1002_Detail WHERE StringID = ?1 AND Language = ?2", "-2147483648 'x'"},
        {"lookup, largest ID", "SELECT * FROM Table_1002_Detail WHERE StringID = 2147483647 AND Language = ''''",
         "SELECT * FROM Table_1002_Detail WHERE StringID = ?1 AND Language = ?2", "2147483647 '''"},
        // Spelt otherwise than the module spells them: the lexer's templates.
        {"row query, leading zero", "SELECT * FROM Table_1000_Detail where ApplicationID = 042",
         "SELECT * FROM Table_1000_Detail where ApplicationID = ?1", "42"},
        {"row query, negative, lexed", "SELECT * FROM Table_1000_Detail WHERE ApplicationID = -5",
         "SELECT * FROM Table_1000_Detail WHERE ApplicationID = -?1", "5"},
        {"probe, lexed", "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'other'",
         "SELECT count(*) as count FROM sqlite_master WHERE type=?1 AND name = ?2", "'table' 'other'"},
    };
    for (const Case& c : cases) Check(c);
}

// Every module statement over edge values: one template per kind and table,
// and a shape recorded from one text matches exactly the texts of its kind
// and table, with the literals the template gives.
TEST(TemplateShape, AModuleStatementsShapeIsItsKindAndTable) {
    using namespace appdetail::hostkit;
    // Forty texts in the end: three tables with a probe and five row queries (18), the package
    // probe (1), four IDs with a package query and four languages (20), and the lexed text below
    // (1). The loops compare every ordered pair, a text with itself included, so an added value
    // costs a whole row and column of pairs.
    std::vector<WideText> texts;
    for (const int32_t table : {0, 1000, INT32_MAX}) {
        texts.push_back(StatementText(DetailProbe(table)));
        for (const int32_t id : {0, -1, 42, INT32_MIN, INT32_MAX}) texts.push_back(StatementText(DetailRows(table, id)));
    }
    texts.push_back(StatementText(PackageProbe()));
    for (const int32_t id : {0, -1, INT32_MIN, INT32_MAX}) {
        texts.push_back(StatementText(PackageRows(id)));
        // The last two languages contain quotes, which the statement text has to double and the
        // matcher has to undo. The result is dereferenced unchecked, so a language added here must
        // be one LocalizedString yields a statement for.
        for (const char* language : {"en-US", "", "it's", "''"})
            texts.push_back(StatementText(*LocalizedString(id, ToUtf16(language))));
    }
    // Its template has the same key as the row queries of table 1000, though no module statement
    // is spelt with a leading zero. That makes it the one text here whose key and whose module
    // flag point different ways.
    texts.push_back(ToUtf16("SELECT * FROM Table_1000_Detail where ApplicationID = 042"));
    for (const WideText& recorded : texts) {
        StatementTemplate made;
        ASSERT_TRUE(MakeStatementTemplate(recorded.c_str(), made)) << Utf8(recorded);
        TemplateShape shape;
        // The shape is taken from the text together with the template just made from it, so this
        // call has to follow a successful MakeStatementTemplate on the same text.
        RecordTemplateShape(recorded.c_str(), made, shape);
        for (const WideText& other : texts) {
            StatementTemplate lexed;
            ASSERT_TRUE(MakeStatementTemplate(other.c_str(), lexed));
            StatementTemplate matched;
            // Matching fills in only the literals, not a key. That is why the comparisons below
            // take the key from lexed, a full run over the same text, and check it against made.
            const bool match = MatchTemplateShape(other.c_str(), other.size(), shape, matched.literals);
            SCOPED_TRACE("'" + Utf8(other) + "' against the shape of '" + Utf8(recorded) + "'");
            // A module statement's shape takes exactly the texts of its kind
            // and table; the lexer's shape of "042" may take module texts
            // too, for the same template.
            if (made.module) {
                // The equality holds both ways: a missed match fails as much as a wrong one. The
                // ID and the language do not count, so the row query for 42 in table 1000 must
                // match the shape recorded from -1 in that table, but not the one from table 0.
                // The text with 042 must not match although its key is the same, since
                // lexed.module is part of the condition.
                EXPECT_EQ(match, lexed.module && lexed.statement.kind == made.statement.kind &&
                                     lexed.statement.table == made.statement.table);
            }
            // For the shape recorded from the 042 text this is the whole check: it may match or
            // not, but a match has to lead to the same key and to the literals the full run finds.
            if (match) {
                EXPECT_EQ(Utf8(lexed.key), Utf8(made.key));
                EXPECT_EQ(Literals(matched), Literals(lexed));
            }
        }
    }
}

TEST(StatementTemplate, LiteralsThatMustKeepTheirSpellingStayInTheText) {
    // A result column without an alias is named by SQLite after its expression's text, so a 5
    // turned into ?1 in the select list would rename the column. Numbering runs through the whole
    // text: in the FROM subquery the 1 of the select list stays, the inner 3 is ?1 and the outer 1
    // is ?2. 9223372036854775808 is one more than a signed 64-bit integer holds; the minus before
    // it is a unit of its own, so the number stays. Between 'a' and b a blank is put in, giving
    // "?1 b".
    const Case cases[] = {
        {"select list names its columns", "SELECT 5, 'five' AS f, n + 1 FROM t WHERE n = 2",
         "SELECT 5, 'five' AS f, n + 1 FROM t WHERE n = ?1", "2"},
        {"a subquery in the select list", "SELECT (SELECT s FROM t WHERE n = 1) FROM t WHERE n = 2",
         "SELECT (SELECT s FROM t WHERE n = 1) FROM t WHERE n = ?1", "2"},
        {"a subquery in FROM", "SELECT * FROM (SELECT 1 AS a, n FROM t WHERE n = 3) WHERE a = 1",
         "SELECT * FROM (SELECT 1 AS a, n FROM t WHERE n = ?1) WHERE a = ?2", "3 1"},
        {"no FROM", "SELECT 1 WHERE 2 = 2", "SELECT 1 WHERE ?1 = ?2", "2 2"},
        {"hex", "SELECT * FROM t WHERE n = 0x10 OR n = 0XFFFFFFFFFFFFFFFF",
         "SELECT * FROM t WHERE n = 0x10 OR n = 0XFFFFFFFFFFFFFFFF", ""},
        {"reals", "SELECT * FROM t WHERE r = 1.5 OR r = .5 OR r = 1e3 OR r = 2.",
         "SELECT * FROM t WHERE r = 1.5 OR r = .5 OR r = 1e3 OR r = 2.", ""},
        {"beyond 64 bits", "SELECT * FROM t WHERE n > -9223372036854775808 AND n < 9223372036854775807",
         "SELECT * FROM t WHERE n > -9223372036854775808 AND n < ?1", "9223372036854775807"},
        {"blob", "SELECT * FROM t WHERE b = x'41' OR b = X''", "SELECT * FROM t WHERE b = x'41' OR b = X''", ""},
        {"quoted names that look like literals", "SELECT * FROM t WHERE \"5\" = 5 AND [7] = `8` AND \"a\"\"b\" = 'c'",
         "SELECT * FROM t WHERE \"5\" = ?1 AND [7] = `8` AND \"a\"\"b\" = ?2", "5 'c'"},
        {"comments stay", "SELECT * FROM t /* n = 1 */ WHERE n = 2 -- and 'x'",
         "SELECT * FROM t /* n = 1 */ WHERE n = ?1 -- and 'x'", "2"},
        {"lower case keywords", "select * from t where s = 'it''s' and n in (1, 2)",
         "select * from t where s = ?1 and n in (?2, ?3)", "'it's' 1 2"},
        {"ORDER BY without literals", "SELECT * FROM t WHERE n > 0 ORDER BY s DESC",
         "SELECT * FROM t WHERE n > ?1 ORDER BY s DESC", "0"},
        {"HAVING after GROUP BY", "SELECT s FROM t GROUP BY s HAVING count(*) > 1",
         "SELECT s FROM t GROUP BY s HAVING count(*) > ?1", "1"},
        {"compound", "SELECT n FROM t WHERE n = 1 UNION ALL SELECT 2 FROM t WHERE s = 'x'",
         "SELECT n FROM t WHERE n = ?1 UNION ALL SELECT 2 FROM t WHERE s = ?2", "1 'x'"},
        {"a literal against a name", "SELECT * FROM t WHERE s = 'a'b", "SELECT * FROM t WHERE s = ?1 b", "'a'"},
        {"non-ASCII", "SELECT * FROM t WHERE s = 'Grüße' AND ñ = 1", "SELECT * FROM t WHERE s = ?1 AND ñ = ?2",
         "'Grüße' 1"},
        {"semicolons and blanks after the end", "SELECT * FROM t WHERE n = 1; ; -- done",
         "SELECT * FROM t WHERE n = ?1; ; -- done", "1"},
    };
    for (const Case& c : cases) Check(c);
}

TEST(StatementTemplate, TextsWhoseMeaningCouldChangeRunAsTheyStand) {
    // One such spot refuses the whole text, even where the WHERE clause has a literal that could
    // be taken. ORDER BY 1 means the first column, while a bound 1 is just a constant and sorts
    // nothing. A bare ? takes its number from the parameters before it, so added ones would shift
    // it. In "n IS DISTINCT FROM 1" the FROM belongs to the operator; taken for the clause, it
    // would end the select list too early and free the 1 for replacement.
    const Case cases[] = {
        {"ORDER BY position", "SELECT * FROM t ORDER BY 1", nullptr, ""},
        {"GROUP BY position", "SELECT s FROM t WHERE n = 1 GROUP BY 1", nullptr, ""},
        {"ORDER BY an expression with a literal", "SELECT * FROM t ORDER BY n + 1", nullptr, ""},
        {"ORDER BY a string", "SELECT * FROM t ORDER BY 'x'", nullptr, ""},
        {"ORDER BY in a subquery", "SELECT * FROM t WHERE n IN (SELECT n FROM t ORDER BY 1)", nullptr, ""},
        {"LIMIT", "SELECT * FROM t LIMIT 2", nullptr, ""},
        {"OFFSET", "SELECT * FROM t WHERE n > 0 ORDER BY n LIMIT -1 OFFSET 1", nullptr, ""},
        {"window", "SELECT n, row_number() OVER (ORDER BY n) FROM t WHERE n > 1", nullptr, ""},
        {"IS DISTINCT FROM", "SELECT n IS DISTINCT FROM 1 FROM t", nullptr, ""},
        {"a parameter of its own", "SELECT * FROM t WHERE n = ?", nullptr, ""},
        {"a named parameter", "SELECT * FROM t WHERE n = :n", nullptr, ""},
        {"an unterminated string", "SELECT * FROM t WHERE s = 'open", nullptr, ""},
        {"an unterminated name", "SELECT * FROM t WHERE \"s = 1", nullptr, ""},
        {"an unterminated comment", "SELECT * FROM t WHERE n = 1 /* open", nullptr, ""},
        {"a number running into a name", "SELECT * FROM t WHERE n = 12abc", nullptr, ""},
        {"digit separators", "SELECT * FROM t WHERE n = 1_000", nullptr, ""},
        {"a bad blob", "SELECT * FROM t WHERE b = x'4'", nullptr, ""},
        {"an unknown unit", "SELECT * FROM t WHERE n = 1 ^ 2", nullptr, ""},
        {"a second statement", "SELECT * FROM t WHERE n = 1; SELECT 2", nullptr, ""},
        {"unbalanced parentheses", "SELECT * FROM t WHERE (n = 1", nullptr, ""},
        {"a closing parenthesis too many", "SELECT * FROM t WHERE n = 1)", nullptr, ""},
        {"DDL", "CREATE TABLE u (a INTEGER DEFAULT 5)", nullptr, ""},
        {"pragma", "PRAGMA table_info('t')", nullptr, ""},
        {"DML", "INSERT INTO t VALUES (1, 'x')", nullptr, ""},
        {"WITH", "WITH c AS (SELECT 1) SELECT * FROM c WHERE 1 = 1", nullptr, ""},
        {"EXPLAIN", "EXPLAIN SELECT * FROM t WHERE n = 1", nullptr, ""},
        {"empty", "", nullptr, ""},
        {"only a comment", "-- nothing", nullptr, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST(StatementTemplate, ANullTextAndDeepNestingAreRefused) {
    StatementTemplate shape;
    EXPECT_FALSE(MakeStatementTemplate(nullptr, shape));
    // The parentheses balance and the statement is otherwise one that gets a template, so only the
    // depth can be the reason for the refusal. The ten levels below show that nesting as such is
    // accepted; the exact limit between 10 and 100 is left open.
    std::string deep = "SELECT * FROM t WHERE n = " + std::string(100, '(') + "1" + std::string(100, ')');
    EXPECT_FALSE(MakeStatementTemplate(ToUtf16(deep).c_str(), shape));
    std::string nested = "SELECT * FROM t WHERE n = " + std::string(10, '(') + "1" + std::string(10, ')');
    EXPECT_TRUE(MakeStatementTemplate(ToUtf16(nested).c_str(), shape));
}

TEST(StatementTemplate, AThousandLiteralsAreTooManyForOneStatement) {
    // The list is left without its closing parenthesis so that both texts can be finished from it.
    // The 0 here and 1 to 998 from the loop make 999 literals, the most accepted; ",999)" adds the
    // thousandth.
    std::string in = "SELECT * FROM t WHERE n IN (0";
    for (int i = 1; i < 999; ++i) in += "," + std::to_string(i);
    StatementTemplate shape;
    EXPECT_TRUE(MakeStatementTemplate(ToUtf16(in + ")").c_str(), shape));
    EXPECT_EQ(shape.literals.size(), 999u);
    EXPECT_FALSE(MakeStatementTemplate(ToUtf16(in + ",999)").c_str(), shape));
}

// A text matches a recorded shape exactly when the lexer would give it the
// recorded text's template with literals of the same kinds; the literals
// matched are those the lexer takes. Every pair of a corpus of near misses.
TEST(TemplateShape, ATextMatchesExactlyWhenItMakesTheSameTemplate) {
    // Neighbours differ in one respect that the matcher could overlook: the length of a number, a
    // sign, a second blank, what follows the literal. Texts that make no template belong here as
    // well: they record no shape, but as the other text they must match none.
    const char* corpus[] = {
        "SELECT * FROM t WHERE a = 1",
        "SELECT * FROM t WHERE a = 12345678901",
        "SELECT * FROM t WHERE a = 99999999999999999999",
        "SELECT * FROM t WHERE a = 9223372036854775807",
        "SELECT * FROM t WHERE a = 9223372036854775808",
        "SELECT * FROM t WHERE a = 007",
        "SELECT * FROM t WHERE a = 1.",
        "SELECT * FROM t WHERE a = 1$",
        "SELECT * FROM t WHERE a = 1_",
        "SELECT * FROM t WHERE a = 0x",
        "SELECT * FROM t WHERE a = 1E+5",
        "SELECT * FROM t WHERE a = 1.5",
        "SELECT * FROM t WHERE a = 1e5",
        "SELECT * FROM t WHERE a = 0x1F",
        "SELECT * FROM t WHERE a = 1abc",
        "SELECT * FROM t WHERE a = '1'",
        "SELECT * FROM t WHERE a = 'it''s'",
        "SELECT * FROM t WHERE a = ''",
        "SELECT * FROM t WHERE a = 'x'y",
        "SELECT * FROM t WHERE a = 'unclosed",
        "SELECT * FROM t WHERE a =  1",
        "SELECT * FROM t WHERE a = 1 ",
        "SELECT * FROM t WHERE a = 1;",
        "SELECT * FROM t WHERE a = 1; SELECT 2",
        "SELECT * FROM t WHERE a = -1",
        "SELECT * FROM t WHERE a = 1 -- 2",
        "SELECT * FROM t WHERE a = 1 /* 'x' */",
        "SELECT * FROM t WHERE a = 1 AND b = 'en-US'",
        "SELECT * FROM t WHERE a = 7 AND b = 'de-DE'",
        "SELECT * FROM t WHERE a = 7 AND b = 'de''DE'",
        "SELECT * FROM t WHERE a = 7 AND b = 8",
        "SELECT * FROM t WHERE a = 'x' AND b = 'y'",
        "SELECT * FROM t WHERE a = 1 ORDER BY 2",
        "SELECT * FROM t WHERE a = 1 LIMIT 3",
        "SELECT 1 FROM t WHERE a = 1",
        "SELECT 2 FROM t WHERE a = 1",
        "SELECT * FROM t WHERE a = 1)",
        "SELECT * FROM t WHERE a = (1)",
        "SELECT * FROM t WHERE a = x'01'",
        "SELECT * FROM t WHERE a=1",
        "SELECT * FROM t WHERE a = ?1",
        "SELECT * FROM t",
        "SELECT * FROM t ",
        "select * from t where a = 1",
        "",
    };
    for (const char* recorded : corpus) {
        const WideText recordedText = ToUtf16(recorded);
        StatementTemplate made;
        // A text without a template has no shape to record, so it is skipped on this side only;
        // the inner loop still holds it against each recorded shape.
        if (!MakeStatementTemplate(recordedText.c_str(), made)) continue;
        TemplateShape shape;
        RecordTemplateShape(recordedText.c_str(), made, shape);
        for (const char* other : corpus) {
            const WideText otherText = ToUtf16(other);
            StatementTemplate lexed;
            // The order of the conditions matters: lexed is read only after a successful call, and
            // the sizes are compared before std::equal, which reads as many elements of made as
            // lexed has.
            const bool same = MakeStatementTemplate(otherText.c_str(), lexed) && lexed.key == made.key &&
                              lexed.literals.size() == made.literals.size() &&
                              std::equal(lexed.literals.begin(), lexed.literals.end(), made.literals.begin(),
                                         [](const TemplateLiteral& a, const TemplateLiteral& b) {
                                             // Values are left out on purpose, since texts that
                                             // differ in them share a template: 1 and 12345678901
                                             // match. The kind has to count because the key does
                                             // not show it: "a = 1" and "a = '1'" both become "a =
                                             // ?1".
                                             return a.kind == b.kind;
                                         });
            StatementTemplate matched;
            EXPECT_EQ(MatchTemplateShape(otherText.c_str(), otherText.size(), shape, matched.literals), same)
                << "'" << other << "' against the shape of '" << recorded << "'";
            // The literals must be those of the other text, not of the recorded one: with "a = 1
            // AND b = 'en-US'" recorded, "a = 7 AND b = 'de''DE'" has to give 7 'de'DE'. Without a
            // match there is nothing to compare.
            if (same) {
                EXPECT_EQ(Literals(matched), Literals(lexed)) << other;
            }
        }
    }
}

}  // namespace
