// The output for people and the JSON document, from outcomes built by hand:
// every layout rule at once, with a fixed GUID.
#include "query/text_output.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "query/json_output.h"

namespace {

using appdetail::host::ApplicationValues;
using appdetail::host::Json;
using appdetail::host::kJsonSchemaVersion;
using appdetail::host::JsonQueryWriter;
using appdetail::host::JsonText;
using appdetail::host::MissingData;
using appdetail::host::PackageValues;
using appdetail::host::QueryJson;
using appdetail::host::QueryOutcome;
using appdetail::host::QueryWriter;
using appdetail::host::RecordAccount;
using appdetail::host::TextQueryWriter;
using appdetail::host::WriteQueryText;

// The digits run in order, so the braced text of this ID can be checked by eye: the first three
// fields print as whole numbers and the last eight bytes split two and six, giving
// {00112233-4455-6677-8899-AABBCCDDEEFF}. A field swapped or printed in memory order would break
// the run.
constexpr GUID kGuid = {0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

// One record with every value, one with none but its ID, one whose package
// query failed.
std::vector<ApplicationValues> Records() {
    std::vector<ApplicationValues> records;
    ApplicationValues full;
    full.applicationId = 7;
    full.name = "Seven";
    full.company = "Acme";
    full.version = "1.0";
    full.iconUrl = "https://x/7.png";
    // Day 45034 counted from 1899-12-30 is 2023-04-18, and the quarter of a day is six hours, so
    // both forms must show 2023-04-18T06:00:00.
    full.releaseDate = 45034.25;
    full.orderIndex = -2;
    full.description = "";
    full.priceUnit = "EUR";
    full.price = 19.5;
    full.detailUrl = "https://x/7";
    // This flag, not the length of the list, decides whether a record shows packages at all. The
    // record with ID 8 leaves it unset, so its text block has no Packages line and its JSON object
    // has no Packages key.
    full.packagesAsked = true;
    PackageValues package;
    package.language = "";
    package.size = 512;
    package.installMethod = 2;
    package.packageUrl = "https://x/7.msi";
    package.installSize = 3 * 1024 * 1024;
    full.packages.push_back(package);
    // A package with nothing set still counts: the text numbers it 2 and prints six absent values,
    // and the JSON keeps it as an object of six nulls.
    full.packages.push_back(PackageValues{});
    records.push_back(full);

    ApplicationValues bare;
    bare.applicationId = 8;
    // This is a finite number far outside the range of dates. The text shows it as "not a date
    // (1e+300)"; the JSON sets ReleaseDate to null but keeps the number in ReleaseDateValue, so
    // the stored value is not lost.
    bare.releaseDate = 1e300;
    // A unit without a price must not vanish: the text line becomes "(absent), unit USD".
    bare.priceUnit = "USD";
    records.push_back(bare);

    ApplicationValues failed;
    failed.applicationId = 9;
    failed.packagesAsked = true;
    // Asked for but failed is a third state beside "not asked" and "read". The text prints the
    // name and code of this result, and the JSON holds null for Packages where the record with ID
    // 8 has no key.
    failed.packagesResult = E_FAIL;
    records.push_back(failed);
    return records;
}

// Records whose texts and numbers JSON must escape or spell out: quotes,
// backslashes, control characters, non-ASCII and invalid UTF-8, DEL, a NaN,
// infinities, the extremes of the integers.
std::vector<ApplicationValues> Awkward() {
    // There are three records because Accounts() returns three entries and the writer test pairs
    // the two lists by index.
    std::vector<ApplicationValues> records(3);
    // A hex escape in a C++ literal runs on as long as hex digits follow, so the space after \xfe
    // matters: without it the "b" of "byte" would be read as part of the escape.
    const char* const texts[] = {
        "say \"hi\"", "C:\\apps\\x", "two\nlines\ttab\x01\x1f", "Gr\u00fc\u00dfe", "bad \xff\xfe byte", "del \x7f",
        "",           "plain"};
    // The seven text fields take neighbouring entries of the eight texts, starting at the record's
    // own index. Record 0 uses entries 0 to 6, record 1 uses 1 to 7, and record 2 uses 2 to 7 and
    // then, as (2 + 6) % 8 is 0, entry 0. Together they cover the whole table, and a text lands in
    // a different field from record to record.
    for (size_t i = 0; i < records.size(); ++i) {
        ApplicationValues& r = records[i];
        // Records 1 and 2 share INT32_MAX, so the output has to follow the position of a record
        // and cannot lean on its ID being unique.
        r.applicationId = i == 0 ? INT32_MIN : INT32_MAX;
        r.name = texts[i % 8];
        r.company = texts[(i + 1) % 8];
        r.version = texts[(i + 2) % 8];
        r.iconUrl = texts[(i + 3) % 8];
        r.description = texts[(i + 4) % 8];
        r.priceUnit = texts[(i + 5) % 8];
        r.detailUrl = texts[(i + 6) % 8];
        r.orderIndex = -1;
        // JSON has no spelling for NaN or infinity, so these values test what the writer puts in
        // their place. The sum 0.1 + 0.2 in the next statement is not the double nearest to 0.3
        // and needs 17 digits, 0.30000000000000004, to read back unchanged.
        r.releaseDate = i == 0 ? std::numeric_limits<double>::quiet_NaN() : -std::numeric_limits<double>::infinity();
        r.price = i == 2 ? std::numeric_limits<double>::infinity() : 0.1 + 0.2;
    }
    // Just the last record asks for packages, while Accounts() marks the walk of record 0 as
    // incomplete. The whole document and the streamed one must therefore also agree on an account
    // that speaks of packages its record never asked for.
    records[2].packagesAsked = true;
    PackageValues package;
    package.language = texts[0];
    package.size = INT64_MIN;
    package.installMethod = 255;
    records[2].packages.push_back(package);
    return records;
}

// Twelve missing application IDs to wrap.
QueryOutcome Outcome() {
    QueryOutcome outcome;
    // The heading of the text output shows the path, the table number, the language and, last, the
    // count of requested IDs: "5 application IDs in de-DE, from catalogue cat.db, table
    // Table_1000_Detail". The count is given by hand and need not match the three records passed
    // beside it.
    outcome.query = {"cat.db", 1000, "de-DE", 9, 5};
    outcome.found = 3;
    MissingData missing;
    missing.requestId = kGuid;
    missing.clientTag = 9;
    missing.language = "de-DE";
    // The loop yields 100 to 111. In the expected text the first ten stand on one line, which ends
    // in a comma, and the last two go on the next line, indented to the column where values start.
    for (int32_t id = 100; id < 112; ++id) missing.applications.push_back(id);
    missing.messages = 1;
    missing.bytes = 100;
    outcome.missingData = missing;
    outcome.requestId = kGuid;
    // The code 0x02000001 has its top bit clear, so as an HRESULT it counts as a success although
    // data is missing. The result line has to say both.
    outcome.result = S_DATA_MISSING;
    return outcome;
}

TEST(WriteQueryText, OneAlignedBlockPerRecordThenTheReportAndResult) {
    std::ostringstream out;
    // No accounts are passed, so no record carries a note on unreadable texts or a package walk
    // cut short.
    WriteQueryText(out, Outcome(), Records());
    // The comparison covers the entire output, so padding, blank lines and the final newline are
    // part of the contract. Values of a record start at column 16: two spaces, the 12 letters of
    // "Release date", two spaces. The install size 3 * 1024 * 1024 appears both rounded and exact,
    // as "3.0 MiB (3145728 bytes)".
    EXPECT_EQ(out.str(),
              "Query: 5 application IDs in de-DE, from catalogue cat.db, table Table_1000_Detail\n"
              "Found: 3 of 5\n"
              "\n"
              "Application 7\n"
              "  Name          Seven\n"
              "  Company       Acme\n"
              "  Version       1.0\n"
              "  Release date  2023-04-18T06:00:00\n"
              "  Price         19.5 EUR\n"
              "  Order index   -2\n"
              "  Description   (empty)\n"
              "  Icon URL      https://x/7.png\n"
              "  Detail URL    https://x/7\n"
              "  Packages      2\n"
              "    1. Language      (every language)\n"
              "       Size          512 bytes\n"
              "       Install size  3.0 MiB (3145728 bytes)\n"
              "       Method        2\n"
              "       URL           https://x/7.msi\n"
              "       Config        (absent)\n"
              "    2. Language      (absent)\n"
              "       Size          (absent)\n"
              "       Install size  (absent)\n"
              "       Method        (absent)\n"
              "       URL           (absent)\n"
              "       Config        (absent)\n"
              "\n"
              "Application 8\n"
              "  Name          (absent)\n"
              "  Company       (absent)\n"
              "  Version       (absent)\n"
              "  Release date  not a date (1e+300)\n"
              "  Price         (absent), unit USD\n"
              "  Order index   (absent)\n"
              "  Description   (absent)\n"
              "  Icon URL      (absent)\n"
              "  Detail URL    (absent)\n"
              "\n"
              "Application 9\n"
              "  Name          (absent)\n"
              "  Company       (absent)\n"
              "  Version       (absent)\n"
              "  Release date  (absent)\n"
              "  Price         (absent)\n"
              "  Order index   (absent)\n"
              "  Description   (absent)\n"
              "  Icon URL      (absent)\n"
              "  Detail URL    (absent)\n"
              "  Packages      unavailable: GetPackages answered E_FAIL (0x80004005) (no package table)\n"
              "\n"
              "Missing data: 12 applications, 0 strings, reported in 1 message (100 bytes)\n"
              "  Request ID    {00112233-4455-6677-8899-AABBCCDDEEFF}\n"
              "  Client tag    9\n"
              "  Language      de-DE\n"
              "  Applications  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,\n"
              "                110, 111\n"
              "  Strings       none\n"
              "\n"
              "Result: S_DATA_MISSING (0x02000001), a success: the catalogue lacks the data listed above\n");
}

TEST(WriteQueryText, SaysWhenNothingIsMissing) {
    // An outcome left at its defaults has no missing data and the result S_OK. With no records
    // either, one blank line separates the counts from the report, not one for each empty part.
    QueryOutcome outcome;
    outcome.query = {"", 1000, "en-US", 0, 0};
    std::ostringstream out;
    WriteQueryText(out, outcome, {});
    EXPECT_EQ(out.str(),
              "Query: 0 application IDs in en-US, from the built-in sample catalogue, table Table_1000_Detail\n"
              "Found: 0 of 0\n"
              "\n"
              "Missing data: none\n"
              "\n"
              "Result: S_OK (0x00000000)\n");
}

TEST(QueryJson, KeepsItsKeysInOrderAndAbsentValuesAsNull) {
    const Json json = QueryJson(Outcome(), Records());
    std::vector<std::string> keys;
    // Keys are gathered in the order the document yields them, so the comparison fails on a moved
    // key as well as on a missing or extra one.
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "catalogue", "language", "clientTag", "requested",
                                              "found", "records", "requestId", "missingData", "postedReport",
                                              "unanswered", "unreadableValues", "incompletePackages", "failures",
                                              "timedOut", "readError", "result"}));
    EXPECT_EQ(json["schemaVersion"], kJsonSchemaVersion);
    const Json& full = json["records"][0];
    // The list is reused; without clearing it the 17 keys of the document would stand before those
    // of the record.
    keys.clear();
    for (const auto& item : full.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"ApplicationID", "Name", "Company", "Version", "IconURL", "ReleaseDate",
                                              "ReleaseDateValue", "OrderIndex", "Description", "PriceUnit", "Price",
                                              "DetailURL", "Packages", "packagesIncomplete"}));
    EXPECT_EQ(full["ReleaseDate"], "2023-04-18T06:00:00");
    EXPECT_EQ(full["Packages"][1], (Json{{"Language", nullptr},
                                         {"Size", nullptr},
                                         {"InstallMethod", nullptr},
                                         {"PackageURL", nullptr},
                                         {"InstallSize", nullptr},
                                         {"ConfigString", nullptr}}));
    EXPECT_TRUE(json["records"][1]["ReleaseDate"].is_null()) << "not a date";
    EXPECT_EQ(json["records"][1]["ReleaseDateValue"], 1e300) << "the value itself stays";
    // Readers of the JSON tell three cases apart: no Packages key means not asked for, null means
    // the query failed, and an array holds what was read. The next checks hold packagesIncomplete
    // to the same pattern for the first two.
    EXPECT_FALSE(json["records"][1].contains("Packages")) << "not asked for";
    EXPECT_TRUE(json["records"][2]["Packages"].is_null()) << "GetPackages failed";
    EXPECT_TRUE(json["records"][2]["packagesIncomplete"].is_null()) << "no package table";
    EXPECT_FALSE(json["records"][1].contains("packagesIncomplete"));
    EXPECT_TRUE(json["postedReport"].is_null());
    EXPECT_TRUE(json["readError"].is_null());
    EXPECT_EQ(json["requestId"], "{00112233-4455-6677-8899-AABBCCDDEEFF}");
    EXPECT_EQ(json["missingData"]["applications"].size(), 12u);
    EXPECT_EQ(json["catalogue"]["path"], "cat.db");
    // The code is text with eight hex digits, not a number, so it has the same form as in the
    // result line of the text output.
    EXPECT_EQ(json["result"]["code"], "0x02000001");
}

// What the accounting adds to a document: an unanswered ID, failures, an
// unreadable text, a package walk cut short, the report as posted, the
// read's failed end.
QueryOutcome Shortfall() {
    // Starting from Outcome() keeps the missing data and the result S_DATA_MISSING, so the
    // shortfall has to show beside a result that is itself a success.
    QueryOutcome outcome = Outcome();
    outcome.reasons = {"its row query was stopped by the time limit: the time limit of 1000 ms ran out"};
    // The three numbers are the position in the request, the application ID and an index into the
    // reasons set just above. Index 0 must exist there; the JSON test expects that text in place
    // of the index.
    outcome.unanswered = {{4, 3004, 0}};
    outcome.unreadableValues = 1;
    outcome.incompletePackages = 1;
    outcome.timedOut = true;
    outcome.failures.total = 2;
    // The closing 2 says how often this same failure occurred and agrees with the total. The text
    // output folds the two into one line starting "2 x detail rows", while the list of first
    // failures keeps one example with its SQL.
    outcome.failures.counts = {{"detail rows", "execute", "interrupted", "the time limit of 1000 ms ran out", 2}};
    outcome.failures.first = {{"detail rows", "SELECT * FROM Table_1000_Detail where ApplicationID = 3004", "execute",
                               "interrupted", "the time limit of 1000 ms ran out"}};
    // This report is held in the outcome as it was posted. The text calls it "not saved", and the
    // JSON marks it with saved set to false.
    outcome.postedReport = appdetail::host::PostedReport{{3004}, {}, "it lists 1 application IDs ..."};
    outcome.readError = "cannot end reading the catalogue: database disk image is malformed";
    return outcome;
}

std::vector<RecordAccount> Accounts() {
    // Accounts belong to records by index, so the length must match the three entries of Records()
    // and Awkward(). The last two stay at their defaults and report no shortfall.
    std::vector<RecordAccount> accounts(3);
    accounts[0].unreadable = {{"", 12, "its lookup was stopped by the time limit: interrupted"}};
    accounts[0].packages = appdetail::host::PackageWalk::Incomplete;
    // The reason is a clause that finishes a sentence. The count comes from the record itself: the
    // first one of Records() holds two packages, which gives "incomplete: 2 read, then its next
    // row was stopped by the time limit".
    accounts[0].packagesReason = "its next row was stopped by the time limit: the time limit of 1000 ms ran out";
    accounts[0].packagesTimedOut = true;
    return accounts;
}

TEST(WriteQueryText, ShowsWhatFellShortNeverAsMissingOrSuccess) {
    std::ostringstream out;
    WriteQueryText(out, Shortfall(), Records(), Accounts());
    const std::string text = out.str();
    // These are fragments searched for in the output, several of them cut before the end of their
    // line, so layout and order are left to the exact comparison above.
    for (const char* expected :
         {"  Unreadable    the text of string 12 (shown absent above): its lookup was stopped by the time limit",
          "  Packages      incomplete: 2 read, then its next row was stopped by the time limit",
          "Report as posted, not saved: it lists 1 application IDs ...",
          "  3004          its row query was stopped by the time limit",
          "  2 x detail rows, execute, interrupted: the time limit of 1000 ms ran out",
          "Read error: cannot end reading the catalogue: database disk image is malformed",
          "Result: S_DATA_MISSING (0x02000001) as the module answered; the query is not answered whole (see above)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
    // The same result code earns the words "a success" when the query was answered whole; here
    // they would hide the unanswered ID and the read error.
    EXPECT_EQ(text.find("a success"), std::string::npos);
}

TEST(QueryJson, ShowsWhatFellShort) {
    const Json json = QueryJson(Shortfall(), Records(), Accounts());
    EXPECT_EQ(json["unanswered"][0], (Json{{"id", 3004}, {"position", 4}, {"reason", Shortfall().reasons[0]}}));
    EXPECT_EQ(json["records"][0]["unreadable"][0]["stringId"], 12);
    EXPECT_TRUE(json["records"][0]["unreadable"][0]["column"].is_null());
    EXPECT_EQ(json["records"][0]["packagesIncomplete"]["timedOut"], true);
    EXPECT_EQ(json["postedReport"]["saved"], false);
    EXPECT_EQ(json["failures"]["counts"][0]["count"], 2);
    EXPECT_EQ(json["readError"], Shortfall().readError);
    EXPECT_EQ(json["timedOut"], true);
}

// The writers put out, piece by piece as the query runs, exactly the whole
// document: with records, and with none; whole, and with what fell short.
TEST(QueryWriters, WriteTheWholeOutputByteForByte) {
    // Two outcomes, three sets of records and two formats make twelve comparisons, including an
    // outcome that tells of a shortfall with no records at all.
    for (const QueryOutcome& outcome : {Outcome(), Shortfall()}) {
        for (const std::vector<ApplicationValues>& records : {Records(), Awkward(), std::vector<ApplicationValues>()}) {
            SCOPED_TRACE(records.size());
            // The loop below reads one account per record, so an empty set of records gets an
            // empty list instead of three entries without a partner.
            const std::vector<RecordAccount> accounts = records.empty() ? std::vector<RecordAccount>() : Accounts();
            for (bool json : {true, false}) {
                std::ostringstream whole;
                if (json) {
                    whole << JsonText(QueryJson(outcome, records, accounts));
                } else {
                    WriteQueryText(whole, outcome, records, accounts);
                }
                std::ostringstream streamed;
                const std::unique_ptr<QueryWriter> writer =
                    json ? JsonQueryWriter(streamed) : TextQueryWriter(streamed);
                // The calls must come in this order: Begin, one Record for each record, End. Both
                // forms put the found count ahead of the records, so Begin needs the number of
                // records up front; the outcome, with its failures and result, is handed over at
                // the end.
                writer->Begin(outcome.query, records.size());
                for (size_t i = 0; i < records.size(); ++i) writer->Record(records[i], accounts[i]);
                writer->End(outcome);
                EXPECT_EQ(streamed.str(), whole.str()) << (json ? "JSON" : "text");
            }
        }
    }
}

// The JSON writer judges texts by blocks of bytes and writes numbers, dates
// and keys its own way: every byte that needs escaping at every place of
// texts around the blocks' sizes, the edges of what stands as it is, and
// doubles and dates of every form come out as the whole document has them.
TEST(QueryWriters, WriteEveryTextAndNumberAsTheWholeDocument) {
    // Besides the quote, the backslash and control characters, the pieces hold a stray
    // continuation byte, a valid two-byte character, a byte that never occurs in UTF-8, and space
    // and tilde, the first and last printable ASCII characters.
    const std::string escaped[] = {"\"", "\\", "\x01", "\x1f", "\x7f", "\x80", "\xC3\xBC", "\xFF", " ", "~"};
    std::vector<ApplicationValues> records;
    for (size_t length = 0; length <= 40; ++length) {
        std::string plain;
        // The filler must need no escaping itself. It starts at '#', just after the quote, and 57
        // characters on would end at '[', just before the backslash, so neither can appear at any
        // length.
        for (size_t k = 0; k < length; ++k) plain += static_cast<char>('#' + k % 57);
        ApplicationValues record;
        record.name = plain;
        records.push_back(record);
        for (const std::string& piece : escaped) {
            // The bound includes the length itself, so the piece also goes after the last
            // character. For length 2 the quote gives "##-style" neighbours at three places:
            // before '#', between '#' and '$', and after '$'.
            for (size_t at = 0; at <= length; ++at) {
                record.name = plain.substr(0, at) + piece + plain.substr(at);
                records.push_back(record);
            }
        }
    }
    // Beside extremes and both zeros, the list probes the edges of dates. 2958465.99999 lies 0.864
    // seconds before midnight and still rounds to 23:59:59 on the last day, while 2958466.0 is
    // past it; 45034.999999 is under a tenth of a second short and rounds into the next day.
    const double numbers[] = {0.1 + 0.2,
                              29.0,
                              -0.0,
                              1e21,
                              1e-7,
                              123456789012345680000.0,
                              5e-324,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::lowest(),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              0.0,
                              -1.5,
                              45034.25,
                              45034.999999,
                              2958465.99999,
                              -657434.0,
                              -657434.5,
                              2958466.0};
    for (const double number : numbers) {
        ApplicationValues record;
        // The ID is the index of the record, so a differing line can be traced back to its number.
        record.applicationId = static_cast<int32_t>(records.size());
        record.price = number;
        record.releaseDate = number;
        records.push_back(record);
    }
    QueryOutcome outcome;
    outcome.query = {"cat.db", 1000, "en-US", 0, records.size()};
    outcome.found = records.size();
    const std::vector<RecordAccount> accounts(records.size());
    std::ostringstream streamed;
    const std::unique_ptr<QueryWriter> writer = JsonQueryWriter(streamed);
    writer->Begin(outcome.query, records.size());
    for (size_t i = 0; i < records.size(); ++i) writer->Record(records[i], accounts[i]);
    writer->End(outcome);
    const std::string whole = JsonText(QueryJson(outcome, records, accounts));
    // The loop below is driven by the lines of the whole document and would not notice extra
    // output after them; equal sizes rule that out first.
    ASSERT_EQ(streamed.str().size(), whole.size());
    // Line by line, so that a difference names its record.
    std::istringstream a(streamed.str());
    std::istringstream b(whole);
    for (std::string x, y; std::getline(b, y);) {
        std::getline(a, x);
        ASSERT_EQ(x, y);
    }
}

}  // namespace

// The kit never hands out such text, but a module over another host database
// may: each byte of a lone surrogate and a stray byte become U+FFFD, never a
// failed write.
TEST(JsonText, TurnsBytesThatAreNotUtf8IntoReplacementCharacters) {
    // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids, and 9B is a continuation
    // byte with no start. Three bytes and one byte give four replacement characters, with the
    // valid "x" kept between them.
    EXPECT_EQ(JsonText(Json{{"Name", "Name\r\xED\xA0\x80x\x9B"}}),
              "{\n  \"Name\": \"Name\\r\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\"\n}\n");
}
