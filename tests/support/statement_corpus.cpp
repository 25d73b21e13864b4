#include "support/statement_corpus.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace testing_support {

using namespace appdetail::hostkit;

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
        WideText{0x65E5, 0x672C, 0x8A9E},       // three CJK units
        WideText{0xD83D, 0xDE00, '-', 0x00E9},  // a surrogate pair, an accented letter
        WideText{0xDC00},                       // a lone surrogate: still one unit of the language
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

namespace {

// `text` with its first `find` made `with`; a corpus entry whose edit finds
// nothing would be no near miss, so that fails loudly.
std::string Edit(const std::string& text, const std::string& find, const std::string& with) {
    const size_t at = text.find(find);
    if (at == std::string::npos) throw std::logic_error("near miss: no '" + find + "' in " + text);
    return text.substr(0, at) + with + text.substr(at + find.size());
}

std::string Text(const ModuleStatement& statement) {
    return Narrow(StatementText(statement));
}

}  // namespace

std::vector<WideText> NearMisses() {
    // The statements the near misses are made from.
    const std::string rows = Text(DetailRows(1000, 42));
    const std::string lookup = Text(*LocalizedString(5, Wide("en-US")));
    const std::string probe = Text(DetailProbe(1000));
    const std::string packageProbe = Text(PackageProbe());
    const std::string packageRows = Text(PackageRows(42));
    const std::string table = DetailTableName(1000);
    const std::string texts[] = {
        "",
        "SELECT",
        // spacing and case
        Edit(rows, "= 42", "=  42"),
        rows + " ",
        " " + rows,
        Edit(rows, " where ", " WHERE "),
        Edit(Edit(rows, "SELECT", "select"), " FROM ", " from "),
        Edit(rows, table, "table_1000_detail"),
        Edit(lookup, " WHERE ", " where "),
        // a semicolon where there is none, none where there is one
        rows + ";",
        probe + ";",
        Edit(packageProbe, "';", "'"),
        lookup + ";",
        // numbers not as %d writes an int32
        Edit(rows, "= 42", "= 042"),
        Edit(rows, "= 42", "= 00"),
        Edit(rows, "= 42", "= +42"),
        Edit(rows, "= 42", "= -0"),
        Edit(rows, "= 42", "= --1"),
        Edit(rows, "= 42", "= -"),
        Edit(rows, "= 42", "= "),
        Edit(rows, "= 42", "= 2147483648"),
        Edit(rows, "= 42", "= -2147483649"),
        Edit(rows, "= 42", "= 99999999999"),
        Edit(rows, "= 42", "= 1e3"),
        Edit(rows, "= 42", "= 0x10"),
        Edit(rows, "= 42", "= 4.0"),
        Edit(rows, "_1000_", "_01000_"),
        Edit(rows, "_1000_", "_+1000_"),
        Edit(rows, "_1000_", "_2147483648_"),
        Edit(rows, "_1000_", "__"),
        Edit(lookup, "= 5 ", "= 05 "),
        Edit(lookup, "= 5 ", "= -0 "),
        // quoting of the language
        Edit(lookup, "'en-US'", "en-US"),
        Edit(lookup, "'en-US'", "'en-US"),
        Edit(lookup, "'en-US'", "en-US'"),
        Edit(lookup, "'en-US'", "'it's'"),
        Edit(lookup, "'en-US'", "'''"),
        Edit(lookup, "'en-US'", "'"),
        Edit(lookup, "'en-US'", "'en' OR '1'='1'"),
        Edit(lookup, "'en-US'", "\"en-US\""),
        Edit(lookup, "'en-US'", "'" + std::string(kMaxLanguageUnits + 1, 'a') + "'"),
        // a different table, or a fixed table with another number
        Edit(lookup, "_1002_", "_1003_"),
        Edit(lookup, "_Detail ", "_Detail_Ext "),
        Edit(packageRows, "_1001_", "_1000_"),
        Edit(packageRows, "_Ext ", "_Ext_Ext "),
        Edit(packageProbe, "_1001_", "_1000_"),
        Edit(probe, table, "Table_1000"),
        Edit(probe, table, "Other"),
        Edit(rows, table, "[" + table + "]"),
        Edit(rows, table, "\"" + table + "\""),
        // other SQL
        rows + " OR 1=1",
        "PRAGMA table_info(" + table + ")",
    };
    std::vector<WideText> out;
    for (const std::string& text : texts) out.push_back(Wide(text));
    return out;
}

}  // namespace testing_support
