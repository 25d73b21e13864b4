// Every requested ID is found, missing or unanswered, and the statements
// that failed are told apart.
#include "id_accounting.h"

#include <gtest/gtest.h>

#include "appdetail/hostkit/text.h"

namespace {

using appdetail::host::AccountForIds;
using appdetail::host::StatementFailures;
using appdetail::host::UnansweredId;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::TraceEvent;

// Checks how failed SQL statements are sorted and then used to name the requested IDs that got no
// answer. Fail hands a failed trace event to StatementFailures, which keeps row queries on its own
// detail table, with their ID, apart from other statements. AccountForIds then weighs the
// requested IDs against the records, the missing IDs and those failures, so the failures have to
// be noted before it is called.
void Fail(StatementFailures& failures, const std::string& sql, const char* error) {
    const auto text = ToUtf16(sql);
    failures.Note(TraceEvent{text.c_str(), -1, false, error});
}

std::vector<int32_t> Ids(const std::vector<UnansweredId>& unanswered) {
    std::vector<int32_t> ids;
    for (const UnansweredId& id : unanswered) ids.push_back(id.id);
    return ids;
}

// Only the statement for ID -12 counts as a row query: it names the constructor's table and ends
// in a plain signed number. The successful statement lands in neither list, which leaves three
// others.
TEST(StatementFailures, TellsRowQueriesFromOtherStatements) {
    StatementFailures failures("Table_7_Detail");
    const auto ok = ToUtf16("SELECT * FROM Table_7_Detail where ApplicationID = 1");
    failures.Note(TraceEvent{ok.c_str(), 0, true, ""});
    Fail(failures, "SELECT * FROM Table_7_Detail where ApplicationID = -12", "database is locked");
    Fail(failures, "SELECT * FROM Table_1000_Detail where ApplicationID = 3", "other table");
    Fail(failures, "SELECT * FROM Table_7_Detail where ApplicationID = 3 OR 1", "not the module's");
    Fail(failures, "SELECT String FROM Table_1002_Detail WHERE StringID = 5", nullptr);
    ASSERT_EQ(failures.rowQueries().size(), 1u);
    EXPECT_EQ(failures.rowQueries()[0].id, -12);
    EXPECT_EQ(failures.rowQueries()[0].error, "database is locked");
    ASSERT_EQ(failures.others().size(), 3u);
    // A null error pointer is replaced by a fixed sentence.
    EXPECT_EQ(failures.others()[2].error, "the statement failed with no error text");
}

// Requests are matched one by one, not as a set: with 5 asked twice, one record and one failure, 5
// is listed once. A record without an ID still uses up a request, so of 1, 2 and 3 only the failed
// 2 is listed.
TEST(AccountForIds, ListsEveryIdThatIsNeitherFoundNorMissing) {
    const struct {
        const char* label;
        std::vector<int32_t> requested;
        std::vector<std::optional<int32_t>> records;
        std::vector<int32_t> missing;
        std::vector<int32_t> failedRowQueries;
        std::vector<int32_t> unanswered;
    } cases[] = {
        {"all found or missing", {1, 2, 3}, {1, 3}, {2}, {}, {}},
        {"a failed row query", {1, 2, 3}, {1, 3}, {}, {2}, {2}},
        {"failures at both ends", {1, 2, 3}, {2}, {}, {1, 3}, {1, 3}},
        {"asked twice, failed once", {5, 5}, {5}, {}, {5}, {5}},
        {"a record whose ID is absent", {1, 2, 3}, {1, std::nullopt}, {}, {2}, {2}},
        {"an ID the module dropped", {1, 2, 3}, {1, 3}, {}, {}, {2}},
        {"an absent table", {1, 2}, {}, {1, 2}, {}, {}},
        {"nothing asked", {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StatementFailures failures("T");
        for (int32_t id : c.failedRowQueries)
            Fail(failures, "SELECT * FROM T where ApplicationID = " + std::to_string(id), "locked");
        const std::vector<UnansweredId> unanswered = AccountForIds(c.requested, c.records, c.missing, failures);
        EXPECT_EQ(Ids(unanswered), c.unanswered);
        for (const UnansweredId& id : unanswered) EXPECT_FALSE(id.reason.empty());
    }
}

}  // namespace
