// --lang over a list of languages, run as a user runs it: a table of
// catalogues by which language holds which text, each text shown with the
// language it came from; the report saved and shown is the first
// language's, byte for byte a plain query's; the hint for a language the
// catalogue holds only in another case or as its base language.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_runner.h"

namespace {

using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::ScratchFolder;
using nlohmann::json;

constexpr const char* kFields[] = {"Name", "Company", "Description"};

// Applications 1 and 2, their texts string IDs 11, 12, 13 and 21, 22, 23;
// `holders` says which languages hold which string (its text "<id> <lang>",
// unless `texts` gives another).
using Texts = std::map<std::pair<int, std::string>, std::string>;
std::string Document(const std::map<int, std::vector<std::string>>& holders, const Texts& texts) {
    json applications = json::array();
    for (int id : {1, 2})
        applications.push_back({{"ApplicationID", id},
                                {"Name", id * 10 + 1},
                                {"Company", id * 10 + 2},
                                {"Version", "1"},
                                {"IconURL", nullptr},
                                {"ReleaseDate", nullptr},
                                {"OrderIndex", id},
                                {"Description", id * 10 + 3},
                                {"PriceUnit", nullptr},
                                {"Price", nullptr},
                                {"DetailURL", nullptr}});
    json strings = json::array();
    for (const auto& [stringId, languages] : holders)
        for (const std::string& language : languages)
            strings.push_back(
                {{"StringID", stringId},
                 {"Language", language},
                 {"String", texts.count({stringId, language}) != 0 ? texts.at({stringId, language})
                                                                   : std::to_string(stringId) + " " + language}});
    return json{{"schemaVersion", 1}, {"applications", applications}, {"strings", strings}, {"packages", json::array()}}
        .dump();
}

class LanguageFallback : public ::testing::Test {
protected:
    void MakeCatalogue(const std::map<int, std::vector<std::string>>& holders, const Texts& texts = {}) {
        folder_.Write("data.json", Document(holders, texts));
        const ProgramRun made = Run({"catalogue", "import", "c.db", "--from", "data.json", "--force"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    ProgramRun Run(const std::vector<std::string>& arguments) { return RunProgram(folder_, arguments); }
    json Query(const std::string& languages, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"query", "--json", "--db", "c.db", "--lang", languages};
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.insert(arguments.end(), {"1", "2"});
        const ProgramRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return json::parse(run.out, nullptr, false);
    }

    ScratchFolder folder_;
};

// Every string in every language but those a case leaves out.
const std::vector<std::string> kAll = {"de-AT", "de", "en-US"};

struct Case {
    const char* label;
    std::map<int, std::vector<std::string>> holders;  // strings not named: in every language
    // "<application>.<field>" of the texts from a later language, with it;
    // "" for a text no language holds. Texts not named: from the first.
    std::map<std::string, std::string> shown;
    std::vector<int> firstMissing;               // the first language's report
    std::vector<size_t> laterRequested;          // IDs each later query asked
    std::vector<std::vector<int>> laterMissing;  // what each later query posted
};

TEST_F(LanguageFallback, EachTextComesFromTheFirstLanguageThatHoldsIt) {
    const Case cases[] = {
        {"every text in the first language", {}, {}, {}, {}, {}},
        {"a name in the second only", {{11, {"de", "en-US"}}}, {{"1.Name", "de"}}, {11}, {1}, {{}}},
        {"a name in the third only", {{11, {"en-US"}}}, {{"1.Name", "en-US"}}, {11}, {1, 1}, {{11}, {}}},
        {"a name in none", {{11, {}}}, {{"1.Name", ""}}, {11}, {1, 1}, {{11}, {11}}},
        {"only the record that lacks is asked again", {{23, {"de"}}}, {{"2.Description", "de"}}, {23}, {1}, {{}}},
        {"two texts of one record from two languages",
         {{12, {"de"}}, {13, {"en-US"}}},
         {{"1.Company", "de"}, {"1.Description", "en-US"}},
         {12, 13},
         {1, 1},
         {{13}, {12}}},  // a later query asks for every text of the record again
        {"both records, the second asked no further",
         {{11, {"en-US"}}, {21, {"de"}}},
         {{"1.Name", "en-US"}, {"2.Name", "de"}},
         {11, 21},
         {2, 1},
         {{11}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::map<int, std::vector<std::string>> holders;
        for (int id : {11, 12, 13, 21, 22, 23}) holders[id] = kAll;
        for (const auto& [id, languages] : c.holders) holders[id] = languages;
        MakeCatalogue(holders);
        const json document = Query("de-AT,de,en-US");
        ASSERT_FALSE(document.is_discarded());
        EXPECT_EQ(document["schemaVersion"], 4);
        EXPECT_EQ(document["language"], "de-AT");
        EXPECT_EQ(document["fallbackLanguages"], json::array({"de", "en-US"}));
        ASSERT_EQ(document["records"].size(), 2u);
        for (const json& record : document["records"]) {
            const std::string application = std::to_string(record["ApplicationID"].get<int>());
            for (int f = 0; f < 3; ++f) {
                const char* field = kFields[f];
                const std::string key = application + "." + field;
                const int stringId = record["ApplicationID"].get<int>() * 10 + 1 + f;
                const auto named = c.shown.find(key);
                const std::string from = named == c.shown.end() ? "de-AT" : named->second;
                if (from.empty()) {
                    EXPECT_TRUE(record[field].is_null()) << key;
                    EXPECT_FALSE(record.contains("textLanguages") && record["textLanguages"].contains(field)) << key;
                    continue;
                }
                EXPECT_EQ(record[field], std::to_string(stringId) + " " + from) << key;
                if (from == "de-AT")
                    EXPECT_FALSE(record.contains("textLanguages") && record["textLanguages"].contains(field)) << key;
                else
                    EXPECT_EQ(record["textLanguages"][field], from) << key;
            }
        }
        if (c.firstMissing.empty()) {
            EXPECT_TRUE(document["missingData"].is_null());
        } else {
            EXPECT_EQ(document["missingData"]["language"], "de-AT");
            EXPECT_EQ(document["missingData"]["strings"], json(c.firstMissing));
        }
        ASSERT_EQ(document["fallback"].size(), c.laterRequested.size());
        for (size_t k = 0; k < c.laterRequested.size(); ++k) {
            const json& later = document["fallback"][k];
            EXPECT_EQ(later["language"], kAll[k + 1]);
            EXPECT_EQ(later["requested"], c.laterRequested[k]);
            EXPECT_EQ(later["found"], c.laterRequested[k]);
            if (c.laterMissing[k].empty()) {
                EXPECT_TRUE(later["missingData"].is_null()) << later.dump();
            } else {
                EXPECT_EQ(later["missingData"]["language"], kAll[k + 1]);
                EXPECT_EQ(later["missingData"]["strings"], json(c.laterMissing[k]));
                EXPECT_NE(later["requestId"], document["requestId"]);
            }
        }
    }
}

// The GUID a report file's one message starts with, zeroed: the rest must
// be the same bytes.
std::string WithoutGuid(std::string report) {
    if (report.size() >= 16) report.replace(0, 16, 16, '\0');
    return report;
}

// The first language's report, saved and shown, is what a query in that
// language alone posts; the later queries' reports never join it.
TEST_F(LanguageFallback, TheFirstLanguagesReportIsAPlainQuerys) {
    std::map<int, std::vector<std::string>> holders;
    for (int id : {11, 12, 13, 21, 22, 23}) holders[id] = kAll;
    holders[11] = {"en-US"};
    holders[22] = {};
    MakeCatalogue(holders);
    const json plain = Query("de-AT", {"--client-tag", "7", "--save-report", "plain.bin"});
    const json chain = Query("de-AT,de,en-US", {"--client-tag", "7", "--save-report", "chain.bin"});
    const std::string plainBytes = folder_.Read("plain.bin");
    ASSERT_FALSE(plainBytes.empty());
    EXPECT_EQ(WithoutGuid(folder_.Read("chain.bin")), WithoutGuid(plainBytes));
    json plainReport = plain["missingData"];
    json chainReport = chain["missingData"];
    ASSERT_TRUE(chainReport.is_object());
    plainReport.erase("requestId");
    chainReport.erase("requestId");
    EXPECT_EQ(chainReport, plainReport);
    EXPECT_EQ(chain["result"], plain["result"]);
    ASSERT_EQ(chain["fallback"].size(), 2u);
    EXPECT_EQ(chain["fallback"][1]["missingData"]["strings"], json::array({22}));

    // The text output shows the same block for it, and each later query's apart.
    const ProgramRun text = Run({"query", "--db", "c.db", "--lang", "de-AT,de,en-US", "1", "2"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const ProgramRun single = Run({"query", "--db", "c.db", "--lang", "de-AT", "1", "2"});
    const auto block = [](const std::string& out) {
        const size_t start = out.find("\nMissing data: ");
        const size_t guid = out.find("Request ID", start);
        const size_t end = out.find("\n\n", start + 1);
        return out.substr(start, guid - start) + out.substr(out.find('\n', guid), end - out.find('\n', guid));
    };
    EXPECT_EQ(block(text.out), block(single.out)) << text.out;
    EXPECT_NE(text.out.find("  Name          11 en-US (from en-US)\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nFallback query in de: 2 application IDs whose texts were missing, 0 texts taken"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\nFallback query in en-US: 2 application IDs whose texts were missing, 1 text taken"),
              std::string::npos)
        << text.out;
}

// A text a later query cannot read fails the run (exit 1), and the one line
// on stderr says which query fell short; the first language's report is
// still whole and its own.
TEST_F(LanguageFallback, AFailureInALaterQueryFailsTheRunAndSaysWhere) {
    std::map<int, std::vector<std::string>> holders;
    for (int id : {11, 12, 13, 21, 22, 23}) holders[id] = kAll;
    holders[11] = {"de"};
    MakeCatalogue(holders, {{{11, "de"}, std::string(5000, 's')}});
    const ProgramRun run =
        Run({"query", "--json", "--db", "c.db", "--value-limit", "4000", "--lang", "de-AT,de", "1", "2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("in the fallback query in de: 1 values unreadable"), std::string::npos) << run.err;
    const json document = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    EXPECT_EQ(document["missingData"]["strings"], json::array({11}));
    ASSERT_EQ(document["fallback"].size(), 1u);
    EXPECT_EQ(document["fallback"][0]["unreadableValues"], 1);
    EXPECT_TRUE(document["records"][0]["Name"].is_null());
}

TEST_F(LanguageFallback, ALanguageHeldOnlyInAnotherCaseOrAsItsBaseIsNamed) {
    const struct {
        const char* label;
        std::vector<std::string> held;
        std::string asked;
        std::string warning;  // "" for none
    } cases[] = {
        {"another case",
         {"de-DE"},
         "de-de",
         "warning: the catalogue has no text in 'de-de', but has texts in 'de-DE' (languages match exactly, case "
         "included)"},
        {"the base language",
         {"de", "en-US"},
         "de-AT",
         "warning: the catalogue has no text in 'de-AT', but has texts in 'de', its base language (languages match "
         "exactly; to fall back to it: --lang de-AT,de)"},
        {"the base language in another case",
         {"DE"},
         "de-AT",
         "warning: the catalogue has no text in 'de-AT', but has texts in 'DE', its base language (languages match "
         "exactly; to fall back to it: --lang de-AT,DE)"},
        {"the case variant before the base",
         {"de", "DE-at"},
         "de-AT",
         "warning: the catalogue has no text in 'de-AT', but has texts in 'DE-at' (languages match exactly, case "
         "included)"},
        {"the base language already in the list", {"de"}, "de-AT,de", ""},
        {"the language itself", {"de-DE"}, "de-DE", ""},
        {"a sibling is no near language", {"de-DE"}, "de-AT", ""},
        {"no text at all", {}, "de-AT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::map<int, std::vector<std::string>> holders;
        for (int id : {11, 12, 13, 21, 22, 23}) holders[id] = c.held;
        MakeCatalogue(holders);
        const ProgramRun run = Run({"query", "--db", "c.db", "--lang", c.asked, "1"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (c.warning.empty())
            EXPECT_EQ(run.err, "") << run.err;
        else
            EXPECT_EQ(run.err, "appdetail-host: " + c.warning + "\n");
    }
}

TEST_F(LanguageFallback, AListWithAnEmptyOrRepeatedLanguageIsAUsageError) {
    const struct {
        std::string languages;
        std::string error;
    } cases[] = {
        {"de,,en-US", "appdetail-host: --lang 'de,,en-US': an empty language in the list\n"},
        {"de,", "appdetail-host: --lang 'de,': an empty language in the list\n"},
        {",de", "appdetail-host: --lang ',de': an empty language in the list\n"},
        {"de,en-US,de", "appdetail-host: --lang 'de,en-US,de': 'de' is named twice\n"},
        {"de,abcdefghijabcdefghijabcdefghijab",
         "appdetail-host: language 'abcdefghijabcdefghijabcdefghijab' is too long: at most 31 UTF-16 units\n"},
        // Typed with spaces after the commas: " en-US" would match no text.
        {"de, en-US",
         "appdetail-host: --lang 'de, en-US': ' en-US' has a space at its start or end (languages "
         "match exactly: write the list without spaces)\n"},
        {"de ,en-US",
         "appdetail-host: --lang 'de ,en-US': 'de ' has a space at its start or end (languages "
         "match exactly: write the list without spaces)\n"},
        {"de,en-US\t",
         "appdetail-host: --lang 'de,en-US\\t': 'en-US\\t' has a space at its start or end "
         "(languages match exactly: write the list without spaces)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages);
        const ProgramRun run = Run({"query", "--lang", c.languages, "3001"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
