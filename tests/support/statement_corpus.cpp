/*
 * Builds fixed inputs for statement matchers: texts they must recognize and texts they must
 * refuse. The accepted ones come from the toolkit's own statement builders, run over combinations
 * of edge IDs, table numbers and the languages of EdgeLanguages. The refused ones are literals
 * written out by hand. When a builder's format changes, the first set follows by itself, but the
 * literals must be checked again, since one of them could have become a valid statement.
 */
#include "support/statement_corpus.h"

#include <cstdint>

namespace testing_support {

using namespace appdetail::hostkit;

// Quotes appear alone, doubled, around the text and inside it, because a quote also delimits the
// language in the SQL. The entry made of kMaxLanguageUnits quotes joins both extremes, the longest
// language and nothing but quotes.
std::vector<WideText> EdgeLanguages() {
    return {
        Wide("en-US"),
        Wide(""),
        Wide("it's"),
        Wide("'"),
        Wide("''"),
        Wide("'en'"),
        Wide("x' OR '1'='1"),
        Wide("es-es"),
        WideText(15, 'q'),
        WideText(31, 'a'),
        WideText(kMaxLanguageUnits, 'b'),
        WideText(kMaxLanguageUnits, '\''),
        WideText{0x65E5, 0x672C, 0x8A9E},        // three CJK units
        WideText{0xD83D, 0xDE00, '-', 0x00E9},   // a surrogate pair, an accented letter
        WideText{0xDC00},                        // a lone surrogate: still one unit of the language
    };
}

// Makes 225 statements: 8 table probes and 1 package probe, then for each of the 9 IDs 8 detail
// queries, 1 package query and 15 string queries, so 9 + 9 * 24.
std::vector<ModuleStatement> EdgeStatements() {
    // INT32_MIN is the one value whose magnitude does not fit an int32, so a parser that collects
    // the digits in an int32 and negates afterwards overflows on it. The neighbours INT32_MIN + 1
    // and INT32_MAX - 1 catch limits that are off by one.
    const int32_t ids[] = {0, 1, -1, 42, 3001, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1};
    // 1001 and 1002 also occur in the names Table_1001_Detail_Ext and Table_1002_Detail, so a
    // matcher cannot settle the kind of statement from the number alone.
    const int32_t tables[] = {0, 7, 1000, 1001, 1002, INT32_MAX, -5, INT32_MIN};
    std::vector<ModuleStatement> all;
    for (int32_t table : tables) all.push_back(DetailProbe(table));
    all.push_back(PackageProbe());
    for (int32_t id : ids) {
        for (int32_t table : tables) all.push_back(DetailRows(table, id));
        all.push_back(PackageRows(id));
        // The result is dereferenced without a check, so a language added to EdgeLanguages must be
        // one that LocalizedString accepts.
        for (const WideText& language : EdgeLanguages()) all.push_back(*LocalizedString(id, language));
    }
    return all;
}

// The numeric cases sit right at the borders: 2147483648 is INT32_MAX + 1 and -2147483649 is
// INT32_MIN - 1. Others, such as 042, +42 and -0, do have an int32 value but are not how %d writes
// it, so a matcher that only parses the number would wrongly accept them.
std::vector<WideText> NearMisses() {
    // Keyword case counts too: the ApplicationID queries use a lowercase where and the StringID
    // ones an uppercase WHERE, and each appears here once with the other's.
    const char* const texts[] = {
        "",
        "SELECT",
        // spacing and case
        "SELECT * FROM Table_1000_Detail where ApplicationID =  42",
        "SELECT * FROM Table_1000_Detail where ApplicationID = 42 ",
        " SELECT * FROM Table_1000_Detail where ApplicationID = 42",
        "SELECT * FROM Table_1000_Detail WHERE ApplicationID = 42",
        "select * from Table_1000_Detail where ApplicationID = 42",
        "SELECT * FROM table_1000_detail where ApplicationID = 42",
        "SELECT * FROM Table_1002_Detail where StringID = 5 AND Language = 'en-US'",
        // a semicolon where there is none, none where there is one
        "SELECT * FROM Table_1000_Detail where ApplicationID = 42;",
        "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1000_Detail';",
        "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1001_Detail_Ext'",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = 'en-US';",
        // numbers not as %d writes an int32
        "SELECT * FROM Table_1000_Detail where ApplicationID = 042",
        "SELECT * FROM Table_1000_Detail where ApplicationID = 00",
        "SELECT * FROM Table_1000_Detail where ApplicationID = +42",
        "SELECT * FROM Table_1000_Detail where ApplicationID = -0",
        "SELECT * FROM Table_1000_Detail where ApplicationID = --1",
        "SELECT * FROM Table_1000_Detail where ApplicationID = -",
        "SELECT * FROM Table_1000_Detail where ApplicationID = ",
        "SELECT * FROM Table_1000_Detail where ApplicationID = 2147483648",
        "SELECT * FROM Table_1000_Detail where ApplicationID = -2147483649",
        "SELECT * FROM Table_1000_Detail where ApplicationID = 99999999999",
        "SELECT * FROM Table_1000_Detail where ApplicationID = 1e3",
        "SELECT * FROM Table_1000_Detail where ApplicationID = 0x10",
        "SELECT * FROM Table_1000_Detail where ApplicationID = 4.0",
        "SELECT * FROM Table_01000_Detail where ApplicationID = 42",
        "SELECT * FROM Table_+1000_Detail where ApplicationID = 42",
        "SELECT * FROM Table_2147483648_Detail where ApplicationID = 42",
        "SELECT * FROM Table__Detail where ApplicationID = 42",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 05 AND Language = 'en-US'",
        "SELECT * FROM Table_1002_Detail WHERE StringID = -0 AND Language = 'en-US'",
        // quoting of the language
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = en-US",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = 'en-US",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = en-US'",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = 'it's'",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = '''",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = '",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = 'en' OR '1'='1'",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = \"en-US\"",
        "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'",
        // a different table, or a fixed table with another number
        "SELECT * FROM Table_1003_Detail WHERE StringID = 5 AND Language = 'en-US'",
        "SELECT * FROM Table_1002_Detail_Ext WHERE StringID = 5 AND Language = 'en-US'",
        "SELECT * FROM Table_1000_Detail_Ext where ApplicationID = 42",
        "SELECT * FROM Table_1001_Detail_Ext_Ext where ApplicationID = 42",
        "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1000_Detail_Ext';",
        "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1000'",
        "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Other'",
        "SELECT * FROM [Table_1000_Detail] where ApplicationID = 42",
        "SELECT * FROM \"Table_1000_Detail\" where ApplicationID = 42",
        // other SQL
        "SELECT * FROM Table_1000_Detail where ApplicationID = 42 OR 1=1",
        "PRAGMA table_info(Table_1000_Detail)",
    };
    std::vector<WideText> out;
    // Wide widens byte by byte, so a text added to the list must stay ASCII.
    for (const char* text : texts) out.push_back(Wide(text));
    return out;
}

}  // namespace testing_support
