// The built appdetail-host run as a user runs it: its JSON on the built-in
// sample catalogue checked value by value, the ID sources, the SQL trace,
// the saved report read back, and the error cases' single stderr line and
// exit code.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "program_runner.h"

namespace {

namespace sample = appdetail::hostkit::sample;
using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::ScratchFolder;
using host_program_test::Stdout;
using nlohmann::json;

// Used with regex_match, so the whole string must fit: the braces belong to the form, and a
// lower-case hex digit fails it.
const std::regex kRegistryGuid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");

// GoogleTest builds a new Program for each TEST_F, so every test has a folder_ object of its own.
// Run leaves judging the exit code to its caller; Query builds on it for runs that must succeed.
class Program : public ::testing::Test {
protected:
    // Nothing is checked here, so runs that should fail, or whose stderr matters, go through Run
    // and the test asserts on exitCode, out and err itself.
    ProgramRun Run(const std::vector<std::string>& arguments, const std::string& input = std::string()) {
        return RunProgram(folder_, arguments, input);
    }

    // Runs a query with --json that must succeed, and parses its output.
    json Query(std::vector<std::string> arguments, const std::string& input = std::string()) {
        // The command and the flag go in front of the caller's arguments: {"--lang", "de-DE"} runs
        // as query --json --lang de-DE. The vector is taken by value, so the caller's copy stays
        // as it was.
        arguments.insert(arguments.begin(), {"query", "--json"});
        const ProgramRun run = Run(arguments, input);
        // An ASSERT needs a function returning void, and this one returns the document. EXPECT
        // records the failure, with stderr as the explanation, and the test goes on.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The last argument turns exceptions off: output that is not JSON gives a discarded value,
        // so the next line can report the text itself.
        json document = json::parse(run.out, nullptr, false);
        EXPECT_FALSE(document.is_discarded()) << run.out;
        return document;
    }

    // The record of an application in a query's output.
    static const json& Record(const json& document, int32_t id) {
        // A linear search that returns the first match, so with a repeated ID the later records
        // are not reachable through it. The reference points into document, which must therefore
        // be a named variable that outlives its use, not a temporary.
        for (const json& record : document.at("records"))
            if (record.at("ApplicationID") == id) return record;
        // The failure is recorded here, and the caller gets a null value to hold. It is static
        // because a reference is returned, and a local would be gone by then.
        ADD_FAILURE() << "no record " << id;
        static const json none;
        return none;
    }

    // A bare name such as ids.txt means the same file to Write, Read and the program's arguments.
    // Code in the test process that opens a file itself needs the path from File.
    ScratchFolder folder_;
};

// The IDs as command-line text, in the order of kApplicationIds, which is then the order of the
// records in the answer.
std::vector<std::string> AllSampleIds() {
    std::vector<std::string> ids;
    for (int32_t id : sample::kApplicationIds) ids.push_back(std::to_string(id));
    return ids;
}

TEST_F(Program, QueryShowsRecordsPackagesAndTheMissingData) {
    // Three of the four IDs have a row and 9999 has none, hence requested 4 and found 3. In de-DE,
    // 3008 also lacks a text, so one run fills both lists of the missing-data report.
    const json out = Query({"--lang", "de-DE", "--packages", "--client-tag", "77", "3001", "3004", "3008", "9999"});
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Comparing the whole object also fails on an extra key, which checks key by key
    // would let through.
    EXPECT_EQ(out["catalogue"], (json{{"path", nullptr}, {"sample", true}, {"detailTable", "Table_1000_Detail"}}));
    EXPECT_EQ(out["language"], "de-DE");
    EXPECT_EQ(out["clientTag"], 77);
    EXPECT_EQ(out["requested"], 4);
    EXPECT_EQ(out["found"], 3);
    ASSERT_EQ(out["records"].size(), 3u);
    EXPECT_EQ(out["records"][0]["ApplicationID"], 3001) << "records come in the order asked";
    EXPECT_EQ(out["records"][1]["ApplicationID"], 3004);
    EXPECT_EQ(out["records"][2]["ApplicationID"], 3008);

    const json& quill = Record(out, 3001);
    EXPECT_EQ(quill["Name"], "Quill Notizen");
    EXPECT_EQ(quill["Company"], "Lindqvist Software");
    EXPECT_EQ(quill["Version"], "4.2.1");
    EXPECT_EQ(quill["IconURL"], "https://cdn.example.com/icons/3001.png");
    EXPECT_EQ(quill["ReleaseDate"], "2023-04-18");
    // The value counts days from 1899-12-30: 44927 is 2023-01-01, and 107 days later, 45034, is
    // 2023-04-18. A whole number has no time of day, so ReleaseDate shows the date alone.
    EXPECT_EQ(quill["ReleaseDateValue"], 45034.0);
    EXPECT_EQ(quill["OrderIndex"], 3);
    // The literal is split before "ber" because a hex escape takes in every hex digit that follows
    // it: b and e would become part of \xBC. The other escapes are followed by r and t, which are
    // not hex digits.
    EXPECT_EQ(quill["Description"],
              "Schnelle Notizen mit Schlagw\xC3\xB6rtern, Volltextsuche und Abgleich \xC3\xBC"
              "ber alle Ger\xC3\xA4te.");
    EXPECT_EQ(quill["PriceUnit"], "USD");
    EXPECT_EQ(quill["Price"], 4.99);
    EXPECT_EQ(quill["DetailURL"], "https://catalogue.example.com/apps/3001");
    ASSERT_EQ(quill["Packages"].size(), 3u);
    EXPECT_EQ(quill["Packages"][0],
              (json{{"Language", "en-US"},
                    {"Size", 48234496},
                    {"InstallMethod", 1},
                    {"PackageURL", "https://downloads.example.com/quill-notes/4.2.1/QuillNotes-en-US.msi"},
                    {"InstallSize", 131072000},
                    {"ConfigString", "/qn REBOOT=ReallySuppress"}}));
    // --lang picks the texts, not the packages: a de-DE query still lists the en-US, de-DE and
    // fr-FR ones, in this order.
    EXPECT_EQ(quill["Packages"][1]["Language"], "de-DE");
    EXPECT_EQ(quill["Packages"][2]["Language"], "fr-FR");

    const json& atlas = Record(out, sample::kApplicationWithLargePackages);
    EXPECT_EQ(atlas["ReleaseDate"], "2023-07-01") << "stored as Unix seconds";
    // 5368709120 is 5 x 2^30, above the 32-bit limit of 4294967295. Cut to 32 bits it would arrive
    // as 1073741824, a believable size, so only the exact value shows the loss.
    EXPECT_EQ(atlas["Packages"][0]["Size"], 5368709120) << "64-bit sizes arrive whole";
    EXPECT_EQ(atlas["Packages"][0]["InstallSize"], 6442450944);

    // This record separates the two ways a value is not there. A string ID without a text in the
    // language, or a NULL number, is null in the JSON; a NULL text is the empty string.
    const json& sonar = Record(out, 3008);
    EXPECT_TRUE(sonar["Name"].is_null()) << "de-DE has no name 108";
    EXPECT_TRUE(sonar["Price"].is_null()) << "NULL price: absent";
    EXPECT_EQ(sonar["PriceUnit"], "") << "NULL text: the empty text";
    EXPECT_EQ(sonar["Packages"].size(), 2u);

    const json& missing = out["missingData"];
    ASSERT_TRUE(missing.is_object());
    EXPECT_TRUE(std::regex_match(missing["requestId"].get<std::string>(), kRegistryGuid)) << missing["requestId"];
    // The same GUID stands at the top level and inside the report, so a saved report can be
    // matched to the query that made it.
    EXPECT_EQ(out["requestId"], missing["requestId"]) << "the call's GUID is the report's";
    EXPECT_EQ(missing["clientTag"], 77);
    EXPECT_EQ(missing["language"], "de-DE");
    EXPECT_EQ(missing["applications"], json::array({9999}));
    EXPECT_EQ(missing["strings"], json::array({108}));
    EXPECT_EQ(missing["messages"], 1);
    // A report with one application ID alone takes 56 bytes, as EveryCommandThatWritesAFileSaysSo
    // expects, so the second section with its one ID adds 32.
    EXPECT_EQ(missing["bytes"], 88) << "two sections of one ID each";
    // The code's top bit is clear, which makes it a success HRESULT. Missing data is therefore an
    // answer: success is true and the exit code that Query checks is 0.
    EXPECT_EQ(out["result"], (json{{"name", "S_DATA_MISSING"}, {"code", "0x02000001"}, {"success", true}}));
}

TEST_F(Program, QueryWithNothingMissingAnswersSOkAndNulls) {
    // No --lang is given, so this also holds the default language to having every text the twelve
    // records refer to.
    const json out = Query(AllSampleIds());
    EXPECT_EQ(out["found"], 12);
    // With nothing missing there is no report, so both keys are present but null, not an empty
    // object or an empty text.
    EXPECT_TRUE(out["requestId"].is_null());
    EXPECT_TRUE(out["missingData"].is_null());
    EXPECT_EQ(out["result"], (json{{"name", "S_OK"}, {"code", "0x00000000"}, {"success", true}}));
    // Without --packages the key is left out altogether, so a reader can tell "not asked for" from
    // an application whose list is empty.
    for (const json& record : out["records"]) EXPECT_FALSE(record.contains("Packages")) << "not asked for";

    EXPECT_EQ(Record(out, sample::kApplicationWithOleDate)["ReleaseDate"], "2023-01-01T12:00:00");
    // The fraction is the time of day: .5 of a day after 44927, which is 2023-01-01, gives
    // 12:00:00. The text form then carries a time, unlike that of a whole-day value.
    EXPECT_EQ(Record(out, sample::kApplicationWithOleDate)["ReleaseDateValue"], 44927.5);
    EXPECT_EQ(Record(out, 3002)["ReleaseDate"], "2022-11-02T09:30:00");
    EXPECT_TRUE(Record(out, sample::kApplicationWithoutReleaseDate)["ReleaseDate"].is_null());
    EXPECT_TRUE(Record(out, sample::kApplicationWithoutReleaseDate)["ReleaseDateValue"].is_null());
    // String ID 0 means there is no text to look up: the value is empty and nothing is reported
    // missing. An ID other than 0 without a text would be null and listed, as 108 is in de-DE.
    EXPECT_EQ(Record(out, sample::kApplicationWithoutDescription)["Description"], "") << "string ID 0";
    EXPECT_EQ(Record(out, sample::kApplicationWithoutIcon)["IconURL"], "") << "NULL text";
}

// Every language of the sample: the strings reported missing are exactly the
// texts the sample lacks in it, in record order, and those values are null.
TEST_F(Program, QueryReportsExactlyTheTextsTheSampleLacks) {
    for (const char* language : sample::kLanguages) {
        SCOPED_TRACE(language);
        std::vector<std::string> arguments = {"--lang", language};
        // The full list is asked for in every language, so a text missing from any sample record
        // has to turn up in the report.
        for (const std::string& id : AllSampleIds()) arguments.push_back(id);
        const json out = Query(arguments);
        json expected = json::array();
        // JSON arrays compare element by element, so kMissingTexts has to list its entries in the
        // order of the records for the comparison below to hold.
        for (const auto& text : sample::kMissingTexts) {
            // The std::string makes this compare characters; comparing two const char pointers
            // would compare addresses.
            if (std::string(text.language) != language) continue;
            expected.push_back(text.stringId);
            EXPECT_TRUE(Record(out, text.applicationId)[text.column].is_null()) << text.applicationId;
        }
        // A language with nothing missing has no report at all, so the whole of missingData is
        // null. Where only texts are missing, the applications list is still there, but empty.
        if (expected.empty()) {
            EXPECT_TRUE(out["missingData"].is_null());
            EXPECT_EQ(out["result"]["name"], "S_OK");
        } else {
            EXPECT_EQ(out["missingData"]["strings"], expected);
            EXPECT_EQ(out["missingData"]["applications"], json::array());
            EXPECT_EQ(out["result"]["name"], "S_DATA_MISSING");
        }
    }
    // Here the string row exists and its text is NULL. That reads as empty, whereas an ID with no
    // row in the language reads as null and counts as missing.
    const json french = Query({"--lang", "fr-FR", std::to_string(sample::kNullText.applicationId)});
    EXPECT_EQ(french["records"][0]["Description"], "") << "a NULL string reads as the empty text";
}

TEST_F(Program, IdsComeFromArgumentsThenTheFileOrStandardInput) {
    // One line for each rule of the list: a blank line and an indented # comment are skipped,
    // spaces and the CR of a Windows line end are trimmed, and a minus sign is accepted. So -7 is
    // a valid ID that merely has no row.
    folder_.Write("ids.txt", "3001\n\n  # a comment\n 3002 \r\n-7\n");
    const json fromFile = Query({"--ids", "ids.txt", "3005"});
    ASSERT_EQ(fromFile["records"].size(), 3u);
    // 3005 was given as an argument and comes first, although the file option stands before it on
    // the command line.
    EXPECT_EQ(fromFile["records"][0]["ApplicationID"], 3005);
    EXPECT_EQ(fromFile["records"][1]["ApplicationID"], 3001);
    EXPECT_EQ(fromFile["records"][2]["ApplicationID"], 3002);
    EXPECT_EQ(fromFile["missingData"]["applications"], json::array({-7}));

    const json fromInput = Query({"--ids", "-"}, "3003\n3004\n");
    EXPECT_EQ(fromInput["requested"], 2);
    EXPECT_EQ(fromInput["found"], 2);

    // Naming an empty source is allowed and asks for nothing, with exit code 0. Giving neither IDs
    // nor --ids is a usage error instead, the "no IDs" case in FailuresSayWhatWentWrongInOneLine.
    const json none = Query({"--ids", "-"}, "");
    EXPECT_EQ(none["requested"], 0) << "an empty list is a query of nothing";
    EXPECT_EQ(none["result"]["name"], "S_OK");
}

TEST_F(Program, TenThousandIdsFromStandardInput) {
    std::string input;
    for (int i = 0; i < 10000; ++i) input += std::to_string(3001 + i % 13) + "\n";  // 3013 does not exist
    const json out = Query({"--ids", "-"}, input);
    EXPECT_EQ(out["requested"], 10000);
    // The IDs cycle through 3001 to 3013. 10000 is 769 x 13 + 3, and the last three are 3001 to
    // 3003, so 3013 comes up 769 times and 9231 requests find a row.
    EXPECT_EQ(out["found"], 10000 - 769);
    // Repeated IDs are not merged: each request for 3013 adds an entry of its own to the report.
    EXPECT_EQ(out["missingData"]["applications"].size(), 769u);
    EXPECT_EQ(out["missingData"]["applications"][0], 3013);
}

TEST_F(Program, TraceShowsEveryStatementWithItsResult) {
    // Run is used because the trace goes to stderr, which Query does not hand back.
    const ProgramRun run = Run({"query", "--json", "--trace-sql", "--packages", "3011", "9999"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(json::parse(run.out, nullptr, false).is_discarded()) << "the trace stays off stdout";
    const std::vector<std::string> lines = run.ErrLines();
    // This ASSERT must come before the indexed lines below: with fewer lines, lines[5] would read
    // past the end of the vector.
    ASSERT_GE(lines.size(), 7u) << run.err;
    // rfind with start position 0 can match only at the front, so a result of 0 means the line
    // starts with the prefix. Other tests here use the same check.
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("sql: ", 0), 0u) << line;
    // The check for the table comes before any row is read. A count always gives one row, even
    // when it is 0, so "on a row" says that the statement worked, not that the table exists.
    EXPECT_EQ(lines[0],
              "sql: SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1000_Detail'  ->  "
              "S_OK, on a row");
    EXPECT_EQ(lines[1], "sql: SELECT * FROM Table_1000_Detail where ApplicationID = 3011  ->  S_OK, on a row");
    // Three string lookups for 3011, then the row query for 9999 finds nothing.
    EXPECT_EQ(lines[5], "sql: SELECT * FROM Table_1000_Detail where ApplicationID = 9999  ->  S_OK, no row");
    // Looked up in the whole of stderr instead of at a fixed index, so the test does not pin down
    // where the package statement stands in the trace.
    EXPECT_NE(run.err.find("Table_1001_Detail_Ext where ApplicationID = 3011  ->  S_OK, no row"), std::string::npos)
        << "3011 has no packages";
}

TEST_F(Program, SavedReportDecodesToWhatTheQueryShowed) {
    // 3008 lacks string 108 in de-DE and 4242 has no row, so the report has both sections with one
    // ID in each, again 88 bytes.
    const json out = Query({"--lang", "de-DE", "--client-tag", "5", "--save-report", "report.bin", "3008", "4242"});
    EXPECT_EQ(folder_.Read("report.bin").size(), 88u);
    const ProgramRun run = Run({"report", "decode", "--json", "report.bin"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json decoded = json::parse(run.out);
    EXPECT_EQ(decoded["schemaVersion"], 2) << "without --db the document is as it was";
    EXPECT_EQ(decoded["messages"], 1);
    ASSERT_EQ(decoded["reports"].size(), 1u);
    // A copy, because the names have to come out before comparing: the file holds only IDs, and
    // decode has no catalogue here to name them from. That erase returns 1 also proves the query
    // had put them in.
    json unnamed = out["missingData"];
    EXPECT_EQ(unnamed.erase("names"), 1u) << "the query names what is missing";
    EXPECT_EQ(decoded["reports"][0], unnamed);

    const ProgramRun text = Run({"report", "decode", "report.bin"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("Request ID    " + out["requestId"].get<std::string>()), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Applications  4242\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Strings       108\n"), std::string::npos) << text.out;
    // Without a catalogue the IDs are listed but not explained, so the heading must not appear.
    EXPECT_EQ(text.out.find("Stands for"), std::string::npos) << text.out;

    // With the catalogue, decode names them as the query did.
    ASSERT_EQ(Run({"catalogue", "create", "sample.db"}).exitCode, 0);
    // Given the catalogue, decode adds the names, the schema version goes from 2 to 3, and the
    // report equals the query's missingData with nothing taken out.
    const ProgramRun named = Run({"report", "decode", "--json", "report.bin", "--db", "sample.db"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(json::parse(named.out)["schemaVersion"], 3);
    EXPECT_EQ(json::parse(named.out)["reports"][0], out["missingData"]);
    // String 108 is traced back to the column and the record that refer to it, the Name of 3008.
    // The block is searched for together with the Strings line, so it must follow directly after
    // it.
    const std::string stands =
        "  Stands for    4242: no row in Table_1000_Detail\n"
        "                108: Name of 3008\n";
    const ProgramRun namedText = Run({"report", "decode", "report.bin", "--db", "sample.db"});
    EXPECT_NE(namedText.out.find("  Strings       108\n" + stands), std::string::npos) << namedText.out;
    const ProgramRun query = Run({"query", "--lang", "de-DE", "3008", "4242"});
    EXPECT_NE(query.out.find("  Strings       108\n" + stands), std::string::npos) << query.out;
}

// 20000 missing IDs (none of them in the sample) need more than one 65535-byte message: the file holds
// them back to back and reads back as one request with every ID in order.
TEST_F(Program, SplitReportSavesAndDecodesWhole) {
    std::string input;
    for (int id = 100001; id <= 120000; ++id) input += std::to_string(id) + "\n";
    const json out = Query({"--ids", "-", "--save-report", "split.bin"}, input);
    // Only the need for a second message is checked, not the exact count. The loop at the end
    // proves that no ID is lost or moved where one message ends and the next begins.
    EXPECT_GE(out["missingData"]["messages"], 2);
    // The file's size equals the sum reported for the messages, so it has no header and no
    // separators of its own.
    EXPECT_EQ(folder_.Read("split.bin").size(), out["missingData"]["bytes"].get<size_t>());

    const ProgramRun run = Run({"report", "decode", "--json", "split.bin"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json decoded = json::parse(run.out);
    ASSERT_EQ(decoded["reports"].size(), 1u) << "one request across its messages";
    const json& ids = decoded["reports"][0]["applications"];
    ASSERT_EQ(ids.size(), 20000u);
    // ASSERT stops at the first wrong ID; one lost ID would shift the rest and could give
    // thousands of failures.
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(ids[i], 100001 + i);
}

// A reader that goes away (`| head -1`) ends the run quietly, with the code
// it would have had, the Windows program as the Linux one.
TEST_F(Program, AClosedPipeEndsTheRunQuietly) {
    std::string input;
    for (int id = 100001; id <= 120000; ++id) input += std::to_string(id) + "\n";
    // Called only for the file it writes; its own output is read normally.
    Query({"--ids", "-", "--save-report", "big.bin"}, input);
    // Text and JSON output are both covered, for decode on a long report and for query on a short
    // answer.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"report", "decode", "big.bin"},
                                                      {"report", "decode", "--json", "big.bin"},
                                                      {"query", "--packages", "3001", "3004"},
                                                      {"query", "--json", "3001"}}) {
        // The label reads three arguments, so every case in the list needs at least three.
        SCOPED_TRACE(arguments[0] + " " + arguments[1] + " " + arguments[2]);
        // RunProgram is called directly because Run has no way to choose what stdout is connected
        // to.
        const ProgramRun run = RunProgram(folder_, arguments, "", Stdout::ClosedPipe);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(Program, NothingMissingSavesAnEmptyReport) {
    // The file has content beforehand, so an empty file afterwards shows that the query replaced
    // it and did not skip the write for want of anything to report.
    folder_.Write("stale.bin", "left over from an earlier run");
    Query({"--save-report", "stale.bin", "--force", "3001"});
    EXPECT_EQ(folder_.Read("stale.bin"), "");
    const ProgramRun run = Run({"report", "decode", "stale.bin"});
    EXPECT_EQ(run.exitCode, 0);
    // An empty file is a valid report of zero messages, so decoding it succeeds and says so.
    EXPECT_EQ(run.out, "Report file stale.bin: 0 messages, 0 bytes (nothing was missing)\n");
}

TEST_F(Program, QueriesACatalogueFileItCreated) {
    // --table sets only the number of the detail table. The check output below shows strings and
    // packages still in Table_1002_Detail and Table_1001_Detail_Ext, so later commands must repeat
    // --table 7 to find the details.
    ProgramRun created = Run({"catalogue", "create", "--table", "7", "mine.db"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const json fromFile = Query({"--db", "mine.db", "--table", "7", "--packages", "3001", "3008"});
    const json fromSample = Query({"--table", "7", "--packages", "3001", "3008"});
    EXPECT_EQ(fromFile["catalogue"]["path"], "mine.db");
    EXPECT_EQ(fromFile["catalogue"]["detailTable"], "Table_7_Detail");
    // The same query on the built-in sample serves as the expected value, so writing the catalogue
    // to a file and reading it back must not change a value.
    EXPECT_EQ(fromFile["records"], fromSample["records"]);
    EXPECT_EQ(fromFile["result"], fromSample["result"]);

    const ProgramRun check = Run({"catalogue", "check", "--table", "7", "mine.db"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out,
              "Catalogue mine.db\n"
              "  Table_7_Detail          application details  12 rows, 11 of 11 columns\n"
              "  Table_1002_Detail       localized strings    78 rows, 3 of 3 columns\n"
              "  Table_1001_Detail_Ext   install packages     17 rows, 7 of 7 columns\n"
              "Every table and column the module reads is there, and every value can be read.\n");
}

// Runs `script` on the catalogue file `name` of the scratch folder.
void ChangeCatalogue(const ScratchFolder& folder, const std::string& name, const char* script) {
    // The ASSERT below returns from this helper only, and the test that called it carries on.
    // Release comes last, so this connection is let go before the test runs the program on the
    // file.
    appdetail::hostkit::SqliteDatabase* database = nullptr;
    std::string error;
    ASSERT_EQ(appdetail::hostkit::SqliteDatabase::OpenFile(folder.File(name).c_str(),
                                                           appdetail::hostkit::OpenMode::ReadWrite, &database, &error),
              S_OK)
        << error;
    EXPECT_EQ(database->ExecuteScript(script), S_OK) << database->LastError();
    database->Release();
}

// Values no reader may hand out as they stand are unreadable, exit 1.
// Before, a name with a NUL showed cut short ("Quill"), 41 C2 9B 9B 42 as
// "A", U+26DB, "B", 2023-02-29 as 2023-03-01 and a lone surrogate as
// U+FFFD, each with exit 0.
TEST_F(Program, TextsWithANulOrInvalidUtf8AndDatesNoCalendarHasAreUnreadable) {
    ASSERT_EQ(Run({"catalogue", "create", "hostile.db"}).exitCode, 0);
    // One value is spoilt in each of four records, so each can be checked alone. The name is
    // changed in the strings table, for every language that has the ID. In 41 C2 9B 9B 42 the
    // second 9B continues no character; 2023 is not a leap year; char(55296) is the lone surrogate
    // D800.
    ChangeCatalogue(folder_, "hostile.db",
                    "UPDATE Table_1002_Detail SET String = 'Quill' || char(0) || ' (withdrawn: malware)' "
                    "WHERE StringID = (SELECT Name FROM Table_1000_Detail WHERE ApplicationID = 3001);"
                    "UPDATE Table_1000_Detail SET Version = CAST(x'41C29B9B42' AS TEXT) WHERE ApplicationID = 3002;"
                    "UPDATE Table_1000_Detail SET ReleaseDate = '2023-02-29' WHERE ApplicationID = 3003;"
                    "UPDATE Table_1000_Detail SET DetailURL = char(55296) WHERE ApplicationID = 3004;");
    const struct {
        int32_t id;
        const char* value;
        bool localized;  // the unreadable value names its string ID, not its column
        const char* reason;
    } cases[] = {
        {3001, "Name", true, "a text holding a NUL character"},
        {3002, "Version", false, "a text that is not valid UTF-8"},
        {3003, "ReleaseDate", false, "a date no calendar has"},
        {3004, "DetailURL", false, "a text that is not valid UTF-8"},
    };
    // Query would record a failure here, since unreadable values end the run with exit code 1
    // although the document is complete.
    const ProgramRun run = Run({"query", "--json", "--db", "hostile.db", "3001", "3002", "3003", "3004"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const json document = json::parse(run.out);
    // An application counts as found once it has a row, even if one of its values cannot be read.
    EXPECT_EQ(document["found"], 4);
    EXPECT_EQ(document["unreadableValues"], 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const json& record = Record(document, c.id);
        EXPECT_TRUE(record[c.value].is_null()) << record[c.value];
        ASSERT_EQ(record["unreadable"].size(), 1u) << record;
        const json& unreadable = record["unreadable"][0];
        // A localized text is identified by its string ID and has a null column; a value stored in
        // the detail table itself is identified by its column.
        if (c.localized) {
            EXPECT_TRUE(unreadable["column"].is_null());
            EXPECT_TRUE(unreadable["stringId"].is_number());
        } else {
            EXPECT_EQ(unreadable["column"], c.value);
        }
        EXPECT_NE(unreadable["reason"].get<std::string>().find(c.reason), std::string::npos) << unreadable;
    }
    const ProgramRun text = Run({"query", "--db", "hostile.db", "3001", "3002", "3003", "3004"});
    EXPECT_EQ(text.exitCode, 1) << text.err;
    // Each of these is what a lenient reader would show: the name cut at the NUL, the date rolled
    // over to March, U+26DB for the stray byte and U+FFFD for the surrogate. None may appear
    // anywhere in the text output.
    for (const char* never : {"Quill", "2023-03-01", "\xE2\x9B\x9B", "\xEF\xBF\xBD"})
        EXPECT_EQ(text.out.find(never), std::string::npos) << never << "\n" << text.out;
    EXPECT_NE(text.out.find("Unreadable: 4 values"), std::string::npos) << text.out;
}

// --timeout bounds the wait for another program's lock: with
// --busy-timeout 30000 the run waited the 30 s out.
TEST_F(Program, TheTimeoutEndsAWaitForAnotherProgramsLock) {
    ASSERT_EQ(Run({"catalogue", "create", "locked.db"}).exitCode, 0);
    // The test process itself plays the other program, through a second connection to the same
    // file.
    appdetail::hostkit::SqliteDatabase* writer = nullptr;
    std::string error;
    ASSERT_EQ(appdetail::hostkit::SqliteDatabase::OpenFile(folder_.File("locked.db").c_str(),
                                                           appdetail::hostkit::OpenMode::ReadWrite, &writer, &error),
              S_OK)
        << error;
    // The exclusive transaction stays open while the program runs, so the program cannot get its
    // lock by waiting.
    ASSERT_EQ(writer->ExecuteScript("BEGIN EXCLUSIVE; UPDATE Table_1000_Detail SET OrderIndex = 0;"), S_OK)
        << writer->LastError();
    // The units differ: --timeout 1 is one second, reported as 1000 ms, while --busy-timeout 30000
    // is in milliseconds. The shorter of the two must end the wait.
    const ProgramRun run = Run({"query", "--db", "locked.db", "--timeout", "1", "--busy-timeout", "30000", "3001"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.err.find("database is locked"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the time limit of 1000 ms ran out while waiting for the lock"), std::string::npos)
        << run.err;
    // Only after the run, because ending the transaction frees the lock the program has to meet.
    EXPECT_EQ(writer->ExecuteScript("ROLLBACK;"), S_OK);
    writer->Release();
}

// --memory-limit bounds what the module is handed: texts computed by the
// catalogue (an 8 KB file of generated columns) count at their UTF-16 size,
// and the query stops at the bound, the rest of its IDs unanswered, the
// document whole, exit 1. Before, the module was handed every text, 128 MB
// per ID with texts of 16 MB, until its allocations failed.
TEST_F(Program, TheMemoryLimitBoundsTheTextsTheModuleIsHanded) {
    // hex(zeroblob(65536)) writes two digits per byte, 131072 characters, and is computed when
    // read, so the file stays small. Name, Company and Description default to string ID 0, so this
    // catalogue needs no strings table.
    appdetail::hostkit::SqliteDatabase* made = nullptr;
    std::string error;
    ASSERT_EQ(appdetail::hostkit::SqliteDatabase::OpenFile(folder_.File("computed.db").c_str(),
                                                           appdetail::hostkit::OpenMode::Create, &made, &error),
              S_OK)
        << error;
    // Four texts of 131072 units per ID: 4 x 262146 bytes with terminators.
    EXPECT_EQ(made->ExecuteScript(
                  "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name DEFAULT 0, "
                  "Company DEFAULT 0, Version AS (hex(zeroblob(65536))), IconURL AS (hex(zeroblob(65536))), "
                  "ReleaseDate DEFAULT 45000.0, OrderIndex DEFAULT 1, Description DEFAULT 0, "
                  "PriceUnit AS (hex(zeroblob(65536))), Price DEFAULT 1.0, DetailURL AS (hex(zeroblob(65536))));"
                  "INSERT INTO Table_1000_Detail (ApplicationID) VALUES (1), (2), (3), (4), (5);"),
              S_OK)
        << made->LastError();
    made->Release();
    // 2 MiB: the first ID's four texts, three of the second's; its fourth
    // would pass the bound.
    const ProgramRun run =
        Run({"query", "--json", "--memory-limit", "2", "--db", "computed.db", "1", "2", "3", "4", "5"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const json document = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out.substr(0, 300);
    // 2 MiB is 2097152 bytes. Seven texts of 262146 bytes make 1835022 and fit; the eighth makes
    // 2097168, over by 16. Without the two-byte terminators eight texts would fit exactly, so this
    // also checks that terminators are counted.
    EXPECT_EQ(document["found"], 2);
    ASSERT_EQ(document["records"].size(), 2u);
    EXPECT_FALSE(document["records"][0].contains("unreadable"));
    // Each character is an ASCII digit, so the UTF-8 size in the JSON is the character count, half
    // of what the limit counts in UTF-16.
    EXPECT_EQ(document["records"][0]["DetailURL"].get<std::string>().size(), 131072u);
    const std::string reason = "the memory limit of 2 MiB for the values handed out ran out";
    ASSERT_EQ(document["records"][1]["unreadable"].size(), 1u) << document["records"][1]["unreadable"];
    // DetailURL is the last of the four computed texts in a row, so it is the one that meets the
    // limit in the second record. The values read before it are kept.
    EXPECT_EQ(document["records"][1]["unreadable"][0]["column"], "DetailURL");
    EXPECT_NE(document["records"][1]["unreadable"][0]["reason"].get<std::string>().find(reason), std::string::npos);
    // Once the limit is reached, IDs 3, 4 and 5 are listed with the reason, so they are neither
    // left out in silence nor reported as missing from the catalogue.
    ASSERT_EQ(document["unanswered"].size(), 3u);
    for (const json& unanswered : document["unanswered"])
        EXPECT_EQ(unanswered["reason"], "its row query failed: " + reason) << unanswered;
    EXPECT_EQ(document["unanswered"][0]["id"], 3);
    // Without the bound every ID is answered.
    EXPECT_EQ(Run({"query", "--memory-limit", "0", "--db", "computed.db", "1", "2", "3", "4", "5"}).exitCode, 0);
}

// Names outside ASCII reach the system whole: on Windows the program takes
// its arguments in UTF-16 and opens every file through the wide calls.
TEST_F(Program, FileNamesOutsideAsciiWork) {
    const std::string catalogue = "K\u00e4se-\u65e5\u672c.db";
    const std::string ids = "IDs-\u00fc.txt";
    const std::string report = "Bericht-\u00df.bin";
    ASSERT_EQ(Run({"catalogue", "create", catalogue}).exitCode, 0);
    folder_.Write(ids, "3001\n3008\n9999\n");
    const json out = Query({"--db", catalogue, "--lang", "de-DE", "--ids", ids, "--save-report", report});
    // The path must come back in the JSON exactly as it was given, which shows that the name
    // survives both the way in and the way out.
    EXPECT_EQ(out["catalogue"]["path"], catalogue);
    EXPECT_EQ(out["found"], 2);

    const ProgramRun decoded = Run({"report", "decode", "--json", report, "--db", catalogue});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(json::parse(decoded.out)["reports"][0], out["missingData"]);
    // --force allows an existing file to be replaced, but not the catalogue that the same query
    // reads: that is a usage error, exit code 2.
    const ProgramRun refused = Run({"query", "--db", catalogue, "--save-report", catalogue, "--force", "3001"});
    EXPECT_EQ(refused.exitCode, 2) << "the catalogue read is never the report written";
}

TEST_F(Program, TextOutputEndsWithTheResultByName) {
    const ProgramRun run = Run({"query", "--lang", "de-DE", "3008", "9999"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The opening is compared as one block, so the order of the lines, the blank lines between
    // them and the padding of the labels are all held fixed.
    EXPECT_EQ(run.out.rfind("Query: 2 application IDs in de-DE, from the built-in sample catalogue, table "
                            "Table_1000_Detail\nFound: 1 of 2\n\nApplication 3008\n  Name          (absent)\n",
                            0),
              0u)
        << run.out;
    EXPECT_NE(run.out.find("\nMissing data: 1 application, 1 string, reported in 1 message (88 bytes)\n"),
              std::string::npos);
    const std::string last =
        "\nResult: S_DATA_MISSING (0x02000001), a success: the catalogue lacks the data listed above\n";
    // Guards the subtraction below: with a shorter output the unsigned difference would wrap round
    // and substr would throw.
    ASSERT_GE(run.out.size(), last.size());
    EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
}

// Every failure: exit code 1 (runtime) or 2 (usage), nothing on stdout, and
// exactly one line on stderr that names the problem.
TEST_F(Program, FailuresSayWhatWentWrongInOneLine) {
    folder_.Write("not-a-catalogue.db", "this is text, not SQLite");
    folder_.Write("not-a-module.so", "this is text, not a shared library");
    // The bad entry stands on the second line, and the expected message names the file and line as
    // 'bad-ids.txt':2.
    folder_.Write("bad-ids.txt", "3001\n30x2\n");
    folder_.Write("bad-report.bin", std::string(30, '\x01'));
    // Each text is a part of the expected line, chosen to name the problem. 2147483648 is one
    // above the largest 32-bit integer. Table number 1002 is refused because Table_1002_Detail
    // already holds the strings.
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
        const char* text;
    } cases[] = {
        {"missing catalogue", {"query", "--db", "absent.db", "3001"}, 1, "cannot open catalogue 'absent.db'"},
        {"bad catalogue", {"query", "--db", "not-a-catalogue.db", "3001"}, 1, "not a database"},
        {"module that does not load",
         {"query", "--module", "not-a-module.so", "3001"},
         1,
         "cannot load the module 'not-a-module.so'"},
        {"missing module",
         {"query", "--module", "/nonexistent/libappdetail.so", "3001"},
         1,
         "cannot load the module '/nonexistent/libappdetail.so'"},
        {"module without the export",
         {"query", "--module", APPDETAIL_NO_EXPORT_MODULE, "3001"},
         1,
         "does not export CreateServiceObject"},
        {"non-numeric ID", {"query", "3001", "abc"}, 2, "application ID 'abc' is not a decimal integer"},
        {"ID out of range", {"query", "2147483648"}, 2, "application ID '2147483648' is not a decimal integer"},
        {"non-numeric ID in a file",
         {"query", "--ids", "bad-ids.txt"},
         2,
         "'bad-ids.txt':2: application ID '30x2' is not a decimal integer"},
        {"missing ID file", {"query", "--ids", "absent.txt"}, 1, "cannot open the ID list 'absent.txt'"},
        {"no IDs", {"query"}, 2, "no application IDs"},
        {"unknown option", {"query", "--colour", "3001"}, 2, "--colour"},
        {"unknown command", {"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {"unknown sub-command",
         {"catalogue", "destroy", "x.db"},
         2,
         "unknown command 'destroy' (see: appdetail-host catalogue --help)"},
        {"unknown command near another",
         {"import", "x.db"},
         2,
         "unknown command 'import'; did you mean 'catalogue import'? (see: appdetail-host --help)"},
        {"missing option of a sub-command",
         {"catalogue", "import", "new.db", "data.json"},
         2,
         "--from is required (see: appdetail-host catalogue import --help)"},
        {"unknown option of the query", {"query", "--colour", "3001"}, 2, "(see: appdetail-host query --help)"},
        {"the parser's error before a bad number's",
         {"query", "--table", "x", "--colour"},
         2,
         "The following argument was not expected: --colour"},
        {"non-numeric table", {"query", "--table", "ten", "3001"}, 2, "--table"},
        {"unusable sample table", {"query", "--table", "1002", "3001"}, 2, "detail table number 1002"},
        {"language too long", {"query", "--lang", std::string(32, 'x'), "3001"}, 2, "is too long"},
        {"catalogue create over a file",
         {"catalogue", "create", "bad-ids.txt"},
         2,
         "exists already; --force replaces it"},
        {"catalogue check of a missing file", {"catalogue", "check", "absent.db"}, 1, "cannot open catalogue"},
        {"report decode of a missing file", {"report", "decode", "absent.bin"}, 1, "cannot open the report file"},
        {"path from the root",
         {"report", "decode", "/appdetail-no-such-folder/r.bin"},
         1,
         "cannot open the report file '/appdetail-no-such-folder/r.bin'"},
        {"catalogue from the root",
         {"catalogue", "check", "/appdetail-no-such-folder/c.db"},
         1,
         "cannot open catalogue '/appdetail-no-such-folder/c.db'"},
        {"a slash starts no option", {"query", "/help"}, 2, "application ID '/help' is not a decimal integer"},
        {"report decode of a corrupt file",
         {"report", "decode", "bad-report.bin"},
         1,
         "the report file 'bad-report.bin' is malformed: message 1 (offset 0): the payload length field says"},
    };
    // All cases share one folder, so a failing command must leave nothing behind: absent.db is
    // opened by a query and later by catalogue check, and both must find it missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = run.ErrLines();
        // ASSERT because lines[0] is read next. It ends the whole test, so the cases after a
        // failing one are not run.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("appdetail-host: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.text), std::string::npos) << lines[0];
    }
}

TEST_F(Program, CheckNamesWhatACatalogueLacks) {
    ASSERT_EQ(Run({"catalogue", "create", "full.db"}).exitCode, 0);
    // The file was created with the default detail table, Table_1000_Detail, so asking for number
    // 5 leaves exactly one table absent.
    const ProgramRun run = Run({"catalogue", "check", "--table", "5", "full.db"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("  Table_5_Detail          application details  absent\n"), std::string::npos) << run.out;
    // The table by table findings go to stdout and the summary to stderr, so this command prints
    // on both even when it exits with 1.
    EXPECT_EQ(run.err, "appdetail-host: the catalogue 'full.db' lacks what the module reads: table Table_5_Detail\n");

    // The same gap that fails the check is only a warning for a query: its applications are then
    // missing data, which exits with 0.
    const ProgramRun query = Run({"query", "--db", "full.db", "--table", "5", "3001"});
    EXPECT_EQ(query.exitCode, 0) << "missing data is a success";
    EXPECT_NE(query.err.find("warning: the catalogue has no table Table_5_Detail"), std::string::npos) << query.err;
}

// Each command that writes a file ends with one line on stderr that names
// it, in one form, and leaves its output on stdout as it was.
TEST_F(Program, EveryCommandThatWritesAFileSaysSo) {
    // The order matters: the first case creates s.db, the second exports it to s.json, and the
    // third imports that file into c.db. Where err stops at a bracket or colon, the details after
    // it are left unchecked.
    const struct {
        std::vector<std::string> arguments;
        const char* err;
        bool output;  // it also writes to stdout
    } cases[] = {
        {{"catalogue", "create", "s.db"},
         "Wrote the sample catalogue to s.db (detail table Table_1000_Detail)\n",
         false},
        {{"catalogue", "export", "s.db", "--to", "s.json"}, "Wrote the catalogue document to s.json (", false},
        {{"catalogue", "import", "c.db", "--from", "s.json"}, "Wrote the catalogue from s.json to c.db: ", false},
        {{"query", "--save-report", "m.bin", "3001", "9999"},
         "Wrote the missing-data report to m.bin (1 message, 56 bytes)\n",
         true},
        {{"query", "--json", "--save-report", "none.bin", "3001"},
         "Wrote the missing-data report to none.bin (0 messages, 0 bytes)\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;
        // The query cases still print their answer on stdout, while the catalogue commands leave
        // it empty and report on stderr alone.
        EXPECT_EQ(!run.out.empty(), c.output) << run.out;
    }
}

TEST_F(Program, HelpAnswersZero) {
    const ProgramRun run = Run({"query", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The table number is not a number, which alone would exit with 2. The help request wins and
    // prints the same text as without it.
    const ProgramRun badNumber = Run({"query", "--table", "x", "--help"});
    EXPECT_EQ(badNumber.exitCode, 0) << "the help before the numbers are judged";
    EXPECT_EQ(badNumber.out, run.out);
    EXPECT_NE(run.out.find("--save-report FILE"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Exit codes:"), std::string::npos);
    // Which of the ways a value is not there the text output shows.
    for (const char* shown : {"as (absent)", "as (empty)", "as (every language)"})
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown;
}

}  // namespace
