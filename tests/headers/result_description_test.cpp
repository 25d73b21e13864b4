// The public result descriptions: every result code the headers declare (the
// system's, the module's, the host database's, the SQLite host kit's) is
// named, once, with a meaning; C and C++ write the same text.
#include "appdetail/result_description.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "headers/result_description_c.h"

namespace {

// Holds the table of result descriptions against two sources: the names found by searching the
// headers' text, and a list of name and code pairs written out by hand. The later tests check the
// formatted text, calling the C++ functions directly and the C ones through the CView wrappers,
// and end with what happens in a short buffer.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of every result code the headers declare, read from their source.
std::set<std::string> DeclaredNames() {
    const std::string root = APPDETAIL_SOURCE_DIR;
    // Group 1 of each pattern is the name to collect. The second pattern leaves the APPDETAIL_
    // prefix outside the group, so APPDETAIL_E_HOSTKIT_SQL is collected as E_HOSTKIT_SQL, the name
    // the descriptions use.
    const struct {
        std::string path;
        std::regex declaration;
    } sources[] = {
        {root + "/include/appdetail/base_types.h", std::regex(R"(constexpr HRESULT (\w+) =)")},
        {root + "/include/appdetail/result_description.h", std::regex(R"(#define APPDETAIL_(E_\w+) \(\(HRESULT\))")},
        {root + "/host/kit/sqlite/include/appdetail/hostkit/result_codes.h",
         std::regex(R"(constexpr HRESULT (\w+) =)")},
    };
    std::set<std::string> names;
    for (const auto& source : sources) {
        const std::string text = FileText(source.path);
        // A file that cannot be opened reads as empty text, so a wrong path fails here under its
        // own name.
        EXPECT_FALSE(text.empty()) << source.path;
        // The default-constructed iterator marks the end of the matches. A name found in more than
        // one header is kept once, as the set drops repeats.
        for (std::sregex_iterator it(text.begin(), text.end(), source.declaration), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    return names;
}

TEST(ResultDescription, NamesEveryResultCodeTheHeadersDeclareOnce) {
    const std::set<std::string> declared = DeclaredNames();
    // Stops the test when the patterns find too little, for instance after a change in how the
    // headers write their declarations.
    ASSERT_GE(declared.size(), 16u) << "the declarations were not found";
    size_t count = 0;
    const AppdetailResult* results = AppdetailResults(&count);
    std::set<std::string> described;
    std::set<HRESULT> codes;
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(results[i].name);
        EXPECT_TRUE(described.insert(results[i].name).second) << "named twice";
        EXPECT_TRUE(codes.insert(results[i].code).second) << "code described twice";
        EXPECT_GT(std::string(results[i].meaning).size(), 10u);
        // Compares addresses: the lookup must answer the very row of this table, not an equal
        // copy.
        EXPECT_EQ(AppdetailFindResult(results[i].code), &results[i]);
    }
    // Set equality works both ways: a declared code without a description fails, and so does a
    // description without a declaration.
    EXPECT_EQ(described, declared);
}

TEST(ResultDescription, EachNameBelongsToItsCode) {
#define ROW(name, code) \
    { #name, code }
    const struct {
        const char* name;
        HRESULT code;
    } rows[] = {
        ROW(S_OK, S_OK),
        ROW(S_FALSE, S_FALSE),
        ROW(S_DATA_MISSING, S_DATA_MISSING),
        ROW(E_NOTIMPL, E_NOTIMPL),
        ROW(E_NOINTERFACE, E_NOINTERFACE),
        ROW(E_POINTER, E_POINTER),
        ROW(E_FAIL, E_FAIL),
        ROW(E_OUTOFMEMORY, E_OUTOFMEMORY),
        ROW(E_INVALIDARG, E_INVALIDARG),
        ROW(E_HOSTDB_NULLVALUE, E_HOSTDB_NULLVALUE),
        ROW(E_HOSTKIT_SQL, APPDETAIL_E_HOSTKIT_SQL),
        ROW(E_HOSTKIT_NOROW, APPDETAIL_E_HOSTKIT_NOROW),
        ROW(E_HOSTKIT_NOCOLUMN, APPDETAIL_E_HOSTKIT_NOCOLUMN),
        ROW(E_HOSTKIT_TYPE, APPDETAIL_E_HOSTKIT_TYPE),
        ROW(E_HOSTKIT_RANGE, APPDETAIL_E_HOSTKIT_RANGE),
        ROW(E_HOSTKIT_OPEN, APPDETAIL_E_HOSTKIT_OPEN),
    };
#undef ROW
    size_t count = 0;
    AppdetailResults(&count);
    // Ties this list to the table's length, so a newly described code needs a row here too.
    EXPECT_EQ(count, sizeof rows / sizeof rows[0]);
    for (const auto& row : rows) EXPECT_STREQ(appdetail::ResultName(row.code), row.name);
}

TEST(ResultDescription, DescribesACodeByNameAndHexInCAndCxx) {
    const struct {
        HRESULT code;
        const char* text;
    } cases[] = {
        {S_OK, "S_OK (0x00000000)"},
        {S_DATA_MISSING, "S_DATA_MISSING (0x02000001)"},
        {E_HOSTDB_NULLVALUE, "E_HOSTDB_NULLVALUE (0x81040002)"},
        {APPDETAIL_E_HOSTKIT_NOCOLUMN, "E_HOSTKIT_NOCOLUMN (0x81040103)"},
        {static_cast<HRESULT>(0x12345678), "unknown (0x12345678)"},
        {static_cast<HRESULT>(0xFFFFFFFFu), "unknown (0xFFFFFFFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(appdetail::DescribeResult(c.code), c.text);
        char text[APPDETAIL_RESULT_TEXT_SIZE];
        EXPECT_STREQ(CViewDescribeResult(c.code, text, sizeof text), c.text);
        // Cuts the hex out of the expected text: in "S_OK (0x00000000)" the bracket is at index 5,
        // and the 10 characters from index 6 are 0x and eight digits.
        EXPECT_EQ(appdetail::ResultHex(c.code), std::string(c.text).substr(std::string(c.text).find('(') + 1, 10));
    }
    EXPECT_STREQ(appdetail::ResultName(static_cast<HRESULT>(0x12345678)), "unknown");
    EXPECT_EQ(AppdetailFindResult(static_cast<HRESULT>(0x12345678)), nullptr);
}

TEST(ResultDescription, TheTextSizeHoldsEveryDescriptionAndAShortBufferIsCut) {
    size_t count = 0;
    const AppdetailResult* results = CViewResults(&count);
    size_t cxxCount = 0;
    EXPECT_EQ(AppdetailResults(&cxxCount)[0].code, results[0].code);
    EXPECT_EQ(cxxCount, count);
    // Strictly less, because the size must also cover the terminator.
    for (size_t i = 0; i < count; ++i)
        EXPECT_LT(appdetail::DescribeResult(results[i].code).size(), size_t{APPDETAIL_RESULT_TEXT_SIZE});

    char text[8] = "unset!!";
    // Capacity 5 leaves four characters and the terminator.
    EXPECT_STREQ(CViewDescribeResult(S_DATA_MISSING, text, 5), "S_DA");
    char untouched[4] = "abc";
    // With capacity 0 there is no room even for a terminator, so the buffer must keep its old
    // text.
    EXPECT_STREQ(CViewDescribeResult(S_OK, untouched, 0), "abc");
}

}  // namespace
