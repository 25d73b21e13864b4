// The query's accounting over statement events and records: every requested
// ID by its position found, missing or unanswered; texts unreadable, never
// missing; package walks cut short; what the posted report may claim; and
// failures kept within bounds.
#include "query/id_accounting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appdetail/hostkit/text.h"

namespace {

using appdetail::host::ApplicationValues;
using appdetail::host::IdAccounting;
using appdetail::host::kMostFailureExamples;
using appdetail::host::kMostFailureKinds;
using appdetail::host::MissingData;
using appdetail::host::PackageWalk;
using appdetail::host::QueryOutcome;
using appdetail::host::RecordAccount;
using appdetail::host::UnreadableValue;
using appdetail::hostkit::StatementEvent;
using appdetail::hostkit::StatementOutcome;
using appdetail::hostkit::StatementStage;
using appdetail::hostkit::WideText;
using Outcome = StatementOutcome;

namespace protocol = appdetail::hostkit;
// The accounting and the scripted detail statements share this number, so the probes and row
// queries played here are the ones it is to account for.
constexpr int32_t kTable = 7;

// A query's statement events as the kit hands them over, each with the
// module's statement it is.
class Script {
public:
    // requested_ is declared before accounting_ and so is filled first; the accounting must be
    // built from the member, since the parameter has been moved from. Order and duplicates of the
    // IDs are kept.
    explicit Script(std::vector<int32_t> requested, bool tableExists = true)
        : requested_(std::move(requested)), accounting_(requested_, kTable, tableExists) {}

    // Runs `statement`; answers its number, for later events.
    uint64_t Run(const protocol::ModuleStatement& statement, Outcome outcome, bool onRow = false,
                 const char* reason = "locked") {
        // The event carries only pointers to this text and to the caller's statement, so they are
        // good for the length of the Note call.
        const WideText text = protocol::StatementText(statement);
        // Numbers start at 1 and rise with each statement. A reason is passed only when the
        // outcome is not Ok; otherwise the event has an empty reason and code 0.
        accounting_.Note(StatementEvent{StatementStage::Execute, outcome, onRow, ++number_, text.c_str(), &statement,
                                        nullptr, outcome == Outcome::Ok ? 0 : -1, 0,
                                        outcome == Outcome::Ok ? "" : reason, 0});
        // Later and Handed speak about this copy. RunOther raises the number but leaves the copy
        // as it was, so neither of them may directly follow RunOther.
        last_ = statement;
        return number_;
    }
    // Plays a statement that carries no ModuleStatement, so nothing ties its outcome to an ID, a
    // text or a package walk.
    uint64_t RunOther(Outcome outcome) {
        accounting_.Note(StatementEvent{StatementStage::Execute, outcome, false, ++number_, AD_TEXT("SELECT 1"),
                                        nullptr, nullptr, -1, 0, "no such table", 0});
        return number_;
    }
    // A later event of the statement run last.
    void Later(StatementStage stage, Outcome outcome, const char* reason, const wchar16* column = nullptr) {
        // The number is that of the statement already noted, and the text is null: this event adds
        // to that statement and does not count as a new one.
        accounting_.Note(StatementEvent{stage, outcome, false, number_, nullptr, &last_, column, -1, 0, reason, 0});
    }
    // The kit handed out a text of `units` units of the statement run last.
    void Handed(const wchar16* column, uint32_t units) {
        // Only the length is told, never the text itself, so a loss has to show in what the record
        // lacks.
        accounting_.Note(StatementEvent{StatementStage::Handed, Outcome::Ok, false, number_, nullptr, &last_, column, 0,
                                        0, "", units});
    }
    void Probe(Outcome outcome = Outcome::Ok) {
        Run(protocol::DetailProbe(kTable), outcome, true, "database is locked");
    }
    // An Ok outcome with onRow means the row was found, and Ok without it that the ID is missing.
    // Any other outcome leaves the ID open, whatever onRow says.
    void Row(int32_t id, bool onRow, Outcome outcome = Outcome::Ok, const char* reason = "locked") {
        Run(protocol::DetailRows(kTable, id), outcome, onRow, reason);
    }
    // As with Row, Ok without a row means the text is truly missing, while a failed outcome means
    // that nobody knows.
    void Lookup(int32_t stringId, bool onRow, Outcome outcome = Outcome::Ok) {
        Run(*protocol::LocalizedString(stringId, AD_TEXT("de-DE")), outcome, onRow, "interrupted");
    }

    // Comes after the row queries and before the first Read, and tells how many records the module
    // made. Fewer records than found rows means that some were dropped.
    void Answered(uint32_t records) { accounting_.QueryAnswered(records); }
    // The record carries no texts. That counts as no loss as long as the script has not played
    // Handed for it; tests of lost texts pass a full record to ReadRecord. A null id stands for an
    // ApplicationID that could not be read.
    RecordAccount Read(std::optional<int32_t> id, bool packagesAsked = false, HRESULT packagesResult = S_OK) {
        ApplicationValues record;
        record.applicationId = id;
        record.packagesAsked = packagesAsked;
        record.packagesResult = packagesResult;
        return accounting_.RecordRead(record);
    }
    RecordAccount ReadRecord(const ApplicationValues& record) { return accounting_.RecordRead(record); }
    // The last call of a script. A null posted means that the module posted no report, which is
    // not the same as a report with empty lists.
    QueryOutcome Finish(std::optional<MissingData> posted) {
        QueryOutcome outcome;
        outcome.query.requested = requested_.size();
        accounting_.Finish(posted, &outcome);
        return outcome;
    }

private:
    std::vector<int32_t> requested_;
    IdAccounting accounting_;
    uint64_t number_ = 0;
    protocol::ModuleStatement last_;
};

// Lists are taken as given, with their order and duplicates, since the tests compare them element
// by element.
MissingData Posted(std::vector<int32_t> applications, std::vector<int32_t> strings = {}) {
    MissingData posted;
    posted.applications = std::move(applications);
    posted.strings = std::move(strings);
    posted.messages = 1;
    return posted;
}

std::vector<int32_t> UnansweredIds(const QueryOutcome& outcome) {
    std::vector<int32_t> ids;
    for (const auto& id : outcome.unanswered) ids.push_back(id.id);
    return ids;
}

// An unanswered ID holds an index into outcome.reasons, not the text, so IDs with the same reason
// can share one entry. Gives "" when every ID was answered.
std::string FirstReason(const QueryOutcome& outcome) {
    return outcome.unanswered.empty() ? std::string() : outcome.reasons.at(outcome.unanswered.front().reason);
}

TEST(IdAccounting, EveryIdIsFoundOrMissingByItsPosition) {
    Script s({1, 2, 3});
    s.Probe();
    s.Row(1, true);
    s.Row(2, false);
    s.Row(3, true);
    s.Answered(2);
    EXPECT_EQ(s.Read(1).position, 0u);
    // The second record belongs to position 2, not 1: position 1 had no row and so gets no record.
    EXPECT_EQ(s.Read(3).position, 2u);
    const QueryOutcome outcome = s.Finish(Posted({2}));
    EXPECT_TRUE(outcome.Whole());
    ASSERT_TRUE(outcome.missingData);
    EXPECT_EQ(outcome.missingData->applications, std::vector<int32_t>{2});
    // The report lists just what was found to be missing, so there is no differing version to keep
    // apart.
    EXPECT_FALSE(outcome.postedReport);
    EXPECT_EQ(outcome.failures.total, 0u);
}

TEST(IdAccounting, AnAbsentTableMakesEveryIdMissing) {
    // No row query is played: a probe that answers, together with the absent table, settles every
    // ID. The duplicate 5 is listed twice, once for each position.
    Script s({5, 7, 5}, false);
    s.Probe();
    s.Answered(0);
    const QueryOutcome outcome = s.Finish(Posted({5, 7, 5}));
    EXPECT_TRUE(outcome.Whole());
    EXPECT_EQ(outcome.missingData->applications, (std::vector<int32_t>{5, 7, 5}));
}

// The module lists every ID as missing when its probe never answers: the
// IDs are unanswered, and the report as posted is kept apart.
TEST(IdAccounting, AProbeThatFailsLeavesEveryIdUnansweredNeverMissing) {
    // Only the interrupted probe counts as a timeout; a lock or a plain failure leaves timedOut
    // false.
    const struct {
        const char* label;
        Outcome outcome;
        bool timedOut;
    } cases[] = {{"locked", Outcome::Busy, false},
                 {"failed", Outcome::Failed, false},
                 {"interrupted", Outcome::Interrupted, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Script s({3001, 3002});
        // Each attempt is a failure of its own, so the total below is 11 although only two IDs
        // were asked for.
        for (int attempt = 0; attempt < 11; ++attempt) s.Probe(c.outcome);
        s.Answered(0);
        const QueryOutcome outcome = s.Finish(Posted({3001, 3002}));
        EXPECT_EQ(UnansweredIds(outcome), (std::vector<int32_t>{3001, 3002}));
        EXPECT_NE(FirstReason(outcome).find("the table probe"), std::string::npos) << FirstReason(outcome);
        EXPECT_FALSE(outcome.missingData) << "nothing is known to be missing";
        // The posted report calls both IDs missing, which the statements do not bear out, so it is
        // kept here and not passed on as missingData.
        ASSERT_TRUE(outcome.postedReport);
        EXPECT_EQ(outcome.postedReport->applications, (std::vector<int32_t>{3001, 3002}));
        EXPECT_EQ(outcome.timedOut, c.timedOut);
        EXPECT_FALSE(outcome.Whole());
        EXPECT_EQ(outcome.failures.total, 11u);
    }
}

TEST(IdAccounting, AProbeThatFailsThenAnswersCounts) {
    Script s({1});
    // The probe that answers afterwards settles the matter: the ID counts as missing, and the
    // earlier failure remains only in the tally.
    s.Probe(Outcome::Busy);
    s.Probe(Outcome::Ok);
    s.Row(1, false);
    s.Answered(0);
    const QueryOutcome outcome = s.Finish(Posted({1}));
    EXPECT_TRUE(outcome.unanswered.empty());
    EXPECT_FALSE(outcome.postedReport);
    EXPECT_EQ(outcome.failures.total, 1u);
}

TEST(IdAccounting, AFailedRowQueryLeavesItsIdUnanswered) {
    Script s({1, 2, 3});
    s.Probe();
    s.Row(1, true);
    // This row query and the next both yield no row; only the outcome tells unanswered 2 from
    // missing 3.
    s.Row(2, false, Outcome::Failed, "integer overflow");
    s.Row(3, false);
    s.Answered(1);
    s.Read(1);
    const QueryOutcome outcome = s.Finish(Posted({3}));
    EXPECT_EQ(UnansweredIds(outcome), std::vector<int32_t>{2});
    // Positions count from 0, so the second ID asked for has position 1.
    EXPECT_EQ(outcome.unanswered[0].position, 1u);
    EXPECT_EQ(FirstReason(outcome), "its row query failed: integer overflow");
    EXPECT_FALSE(outcome.postedReport) << "the report lists 3 alone, which is missing";
}

// With 9999 3001 3002, a record whose ApplicationID cannot be read was
// taken for 3001's and 3002 was listed unanswered, though found.
TEST(IdAccounting, ARecordWhoseIdCannotBeReadAnswersItsOwnPosition) {
    Script s({9999, 3001, 3002});
    s.Probe();
    s.Row(9999, false);
    s.Row(3001, true);
    s.Row(3002, true);
    s.Answered(2);
    // Position 0 had no row, so the first record can only start at position 1. Its unreadable ID
    // must not shift the next record, which names 3002 and takes position 2.
    const RecordAccount first = s.Read(std::nullopt);
    const RecordAccount second = s.Read(3002);
    EXPECT_EQ(first.position, 1u);
    EXPECT_EQ(second.position, 2u);
    const QueryOutcome outcome = s.Finish(Posted({9999}));
    EXPECT_TRUE(outcome.unanswered.empty());
    EXPECT_TRUE(outcome.Whole());
}

TEST(IdAccounting, ARecordTheModuleDroppedLeavesItsIdUnanswered) {
    Script s({1, 2, 3});
    s.Probe();
    s.Row(1, true);
    s.Row(2, true);
    s.Row(3, true);
    s.Answered(2);  // no memory for the record of 2
    EXPECT_EQ(s.Read(1).position, 0u);
    // Three rows were found but two records made. The second record names 3, so position 1 is
    // passed over and its ID ends up unanswered although its row was there.
    EXPECT_EQ(s.Read(3).position, 2u);
    const QueryOutcome outcome = s.Finish(std::nullopt);
    EXPECT_EQ(UnansweredIds(outcome), std::vector<int32_t>{2});
}

// Found rows between missing and unanswered positions, a record the module
// dropped and a walk that stops before the last record: each position keeps
// its own answer and reason.
TEST(IdAccounting, FoundRowsAmongOtherPositionsAreTakenInOrder) {
    Script s({1, 2, 3, 4, 5, 6, 7, 8});
    s.Probe();
    s.Row(1, true);
    s.Row(2, false);                                     // missing
    s.Row(3, false, Outcome::Failed, "disk I/O error");  // unanswered by its row query
    s.Row(4, true);                                      // its record dropped
    s.Row(5, true);
    s.Row(6, false);  // missing
    s.Row(7, false);  // missing
    s.Row(8, true);   // its record never read
    // Four rows were found, 1, 4, 5 and 8, for three records. Reading 5 right after 1 shows that 4
    // was the one dropped; the third record is then 8's, which the test never reads. That is why 4
    // and 8 get different reasons.
    s.Answered(3);
    EXPECT_EQ(s.Read(1).position, 0u);
    EXPECT_EQ(s.Read(5).position, 4u);
    const QueryOutcome outcome = s.Finish(std::nullopt);
    ASSERT_EQ(UnansweredIds(outcome), (std::vector<int32_t>{3, 4, 8}));
    const std::vector<std::string> reasons = {
        "its row query failed: disk I/O error",
        "its row was found, but the module made no record of it",
        "its row was found, but no record of it was read",
    };
    // The reasons stand in the order of the unanswered positions, so each index matches IDs 3, 4
    // and 8 in turn.
    for (size_t i = 0; i < reasons.size(); ++i)
        EXPECT_EQ(outcome.reasons.at(outcome.unanswered[i].reason), reasons[i]) << outcome.unanswered[i].id;
    ASSERT_TRUE(outcome.missingData);
    // The missing IDs come from the row queries alone here, as no report was posted.
    EXPECT_EQ(outcome.missingData->applications, (std::vector<int32_t>{2, 6, 7}));
}

TEST(IdAccounting, AFailedLookupMakesItsTextUnreadableNeverMissing) {
    Script s({1});
    s.Probe();
    s.Row(1, true);
    s.Lookup(11, true);
    s.Lookup(12, false);                        // truly missing
    s.Lookup(13, false, Outcome::Interrupted);  // unreadable
    s.Answered(1);
    const RecordAccount record = s.Read(1);
    ASSERT_EQ(record.unreadable.size(), 1u);
    EXPECT_EQ(record.unreadable[0].stringId, 13);
    // A localized text is named by its string ID and leaves column empty; a value of the row
    // itself is named by its column.
    EXPECT_TRUE(record.unreadable[0].column.empty());
    const QueryOutcome outcome = s.Finish(Posted({}, {12, 13}));
    ASSERT_TRUE(outcome.missingData);
    // The posted list had 12 and 13, but only the lookup of 12 ended without a row and without a
    // failure.
    EXPECT_EQ(outcome.missingData->strings, std::vector<int32_t>{12});
    ASSERT_TRUE(outcome.postedReport) << "the module reports 13 missing";
    EXPECT_EQ(outcome.postedReport->strings, (std::vector<int32_t>{12, 13}));
    EXPECT_EQ(outcome.unreadableValues, 1u);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_FALSE(outcome.Whole());
}

TEST(IdAccounting, ALookupWhoseTextCannotBeReadIsUnreadable) {
    Script s({1});
    s.Probe();
    s.Row(1, true);
    s.Lookup(11, true);
    // The lookup did find its row; it is the later read of the column that fails, and that alone
    // makes the text unreadable.
    s.Later(StatementStage::Read, Outcome::Failed, "out of memory", AD_TEXT("String"));
    s.Answered(1);
    EXPECT_EQ(s.Read(1).unreadable.size(), 1u);
    const QueryOutcome outcome = s.Finish(Posted({}, {11}));
    // The report's only entry, 11, is unreadable and not missing, so no missing data is left, and
    // the report is kept as posted.
    EXPECT_FALSE(outcome.missingData);
    EXPECT_TRUE(outcome.postedReport);
}

TEST(IdAccounting, AValueReadThatFailsForMemoryIsUnreadable) {
    Script s({1});
    s.Probe();
    s.Row(1, true);
    s.Later(StatementStage::Read, Outcome::Failed, "out of memory", AD_TEXT("Version"));
    // This failed step comes after the row was had. It must add no second unreadable value and
    // must not count as a failure nobody accounts for.
    s.Later(StatementStage::MoveNext, Outcome::Failed, "the module's one step past the row");
    s.Answered(1);
    const RecordAccount record = s.Read(1);
    ASSERT_EQ(record.unreadable.size(), 1u);
    EXPECT_EQ(record.unreadable[0].column, "Version");
    const QueryOutcome outcome = s.Finish(std::nullopt);
    EXPECT_FALSE(outcome.Whole());
    EXPECT_FALSE(outcome.unaccounted);
}

// The module lost texts it was handed when its allocations failed: the
// record came back with them absent, S_OK and "unreadableValues 0", exit 0.
// Each is unreadable; a text the catalogue lacks, a zero string ID's empty
// text and a text the record kept are not.
TEST(IdAccounting, ATextTheKitHandedOutButTheRecordLacksIsUnreadable) {
    struct Lookup {
        int32_t stringId;
        uint32_t units;  // handed; 0: an empty text
    };
    struct Case {
        const char* name;
        std::vector<Lookup> lookups;    // in field order, for the non-zero IDs
        ApplicationValues record;       // as the module answered it
        std::vector<std::string> lost;  // columns, then "#<string ID>"
    };
    // The ID and the icon address are the same in every case, so the IconURL text handed out below
    // is always kept. A null argument is a text absent from the record, "" an empty one that is
    // present.
    auto record = [](std::optional<std::string> version, std::optional<std::string> name,
                     std::optional<std::string> company, std::optional<std::string> description) {
        ApplicationValues values;
        values.applicationId = 1;
        values.version = std::move(version);
        values.iconUrl = "u";
        values.name = std::move(name);
        values.company = std::move(company);
        values.description = std::move(description);
        return values;
    };
    // Lookups exist only for non-zero string IDs, so they must be matched to name, company and
    // description in order, passing over the fields of zero IDs. With the single lookup 12 and the
    // texts "", absent, "", the two empty ones belong to zero IDs and the absent company is the
    // lost 12. In the case of the empty text kept, 11 was handed with 0 units, so an empty name is
    // what it should give.
    const std::vector<Case> cases = {
        {"all kept", {{11, 4}, {12, 3}, {13, 6}}, record("4.2", "Quil", "abc", "lorem"), {}},
        {"all lost",
         {{11, 4}, {12, 3}},
         record(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
         {"Version", "#11", "#12"}},
        {"one of three lost", {{11, 4}, {12, 3}, {13, 6}}, record("4.2", "Quil", std::nullopt, "lorem"), {"#12"}},
        {"the one lookup lost, two zero IDs", {{12, 5}}, record("4.2", "", std::nullopt, ""), {"#12"}},
        {"an empty text kept", {{11, 0}, {12, 3}}, record("4.2", "", "abc", ""), {}},
        {"the version lost", {{11, 4}}, record(std::nullopt, "Quil", "", ""), {"Version"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s({1});
        s.Probe();
        s.Row(1, true);
        // Both values belong to the row query, so they are handed out before the first Lookup
        // replaces the last statement. The lengths fit "4.2" and "u".
        s.Handed(AD_TEXT("Version"), 3);
        s.Handed(AD_TEXT("IconURL"), 1);
        for (const Lookup& lookup : c.lookups) {
            s.Lookup(lookup.stringId, true);
            s.Handed(AD_TEXT("String"), lookup.units);
        }
        s.Answered(1);
        const RecordAccount account = s.ReadRecord(c.record);
        std::vector<std::string> lost;
        for (const UnreadableValue& value : account.unreadable) {
            lost.push_back(value.column.empty() ? "#" + std::to_string(value.stringId) : value.column);
            EXPECT_NE(value.reason.find("could not keep it"), std::string::npos) << value.reason;
        }
        // The order counts too: the row's own column comes first, then the string IDs in the order
        // of their lookups.
        EXPECT_EQ(lost, c.lost);
        const QueryOutcome outcome = s.Finish(std::nullopt);
        EXPECT_EQ(outcome.unreadableValues, c.lost.size());
        EXPECT_EQ(outcome.Whole(), c.lost.empty());
    }
}

TEST(IdAccounting, APackageWalkCutShortIsIncomplete) {
    // A packagesResult alone does not decide the walk. E_FAIL with a probe that answered and no
    // query is complete, since there is no package table to walk, while S_OK with a failed
    // MoveNext is incomplete.
    const struct {
        const char* label;
        Outcome probe;
        bool queried;
        Outcome query;
        bool walkFails;
        HRESULT packagesResult;
        PackageWalk walk;
        bool timedOut;
    } cases[] = {
        {"a whole walk", Outcome::Ok, true, Outcome::Ok, false, S_OK, PackageWalk::Complete, false},
        {"no package table", Outcome::Ok, false, Outcome::Ok, false, E_FAIL, PackageWalk::Complete, false},
        {"the walk stopped by the limit", Outcome::Ok, true, Outcome::Ok, true, S_OK, PackageWalk::Incomplete, true},
        {"the probe locked", Outcome::Busy, false, Outcome::Ok, false, E_FAIL, PackageWalk::Incomplete, false},
        {"the query stopped", Outcome::Ok, true, Outcome::Interrupted, false, E_FAIL, PackageWalk::Incomplete, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Script s({1});
        s.Probe();
        s.Row(1, true);
        s.Answered(1);
        // The package statements are played after Answered and before the record is read, so they
        // count towards that record.
        s.Run(protocol::PackageProbe(), c.probe, true);
        if (c.queried) {
            s.Run(protocol::PackageRows(1), c.query, true, "interrupted");
            if (c.walkFails) s.Later(StatementStage::MoveNext, Outcome::Interrupted, "the time limit ran out");
        }
        const RecordAccount record = s.Read(1, true, c.packagesResult);
        EXPECT_EQ(record.packages, c.walk);
        EXPECT_EQ(record.packagesTimedOut, c.timedOut);
        // A reason is given exactly when the walk is incomplete.
        EXPECT_EQ(record.packagesReason.empty(), c.walk == PackageWalk::Complete) << record.packagesReason;
        const QueryOutcome outcome = s.Finish(std::nullopt);
        EXPECT_EQ(outcome.incompletePackages, c.walk == PackageWalk::Incomplete ? 1u : 0u);
        EXPECT_EQ(outcome.Whole(), c.walk == PackageWalk::Complete);
    }
}

// A million IDs cut off by the time limit, or each failing its own way,
// keep the failures listed within fixed bounds.
TEST(IdAccounting, FailuresAreTalliedWithinBounds) {
    std::vector<int32_t> requested(5000);
    for (size_t i = 0; i < requested.size(); ++i) requested[i] = static_cast<int32_t>(i);
    Script s(requested);
    s.Probe();
    std::vector<std::string> reasons;
    for (size_t i = 0; i < requested.size(); ++i) {
        // Even IDs share one reason and odd ones each have their own, which makes 2500 failures of
        // one kind and 2500 of different kinds.
        reasons.push_back(i % 2 == 0 ? "the time limit of 5000 ms ran out" : "reason " + std::to_string(i));
        s.Row(requested[i], false, i % 2 == 0 ? Outcome::Interrupted : Outcome::Failed, reasons.back().c_str());
    }
    s.Answered(0);
    const QueryOutcome outcome = s.Finish(std::nullopt);
    EXPECT_EQ(outcome.unanswered.size(), requested.size());
    EXPECT_EQ(outcome.failures.total, requested.size());
    EXPECT_EQ(outcome.failures.counts.size(), kMostFailureKinds);
    EXPECT_EQ(outcome.failures.first.size(), kMostFailureExamples);
    EXPECT_LE(outcome.reasons.size(), 64u);
    uint64_t counted = 0;
    for (const auto& count : outcome.failures.counts) counted += count.count;
    // Kinds beyond the limit are still counted: the bounded list adds up to all 5000 failures,
    // though it does not name every reason.
    EXPECT_EQ(counted, requested.size());
    EXPECT_EQ(outcome.failures.counts[0].count, requested.size() / 2) << "one reason, counted once per ID";
    EXPECT_EQ(outcome.reasons.at(outcome.unanswered[0].reason),
              "its row query was stopped by the time limit: the time limit of 5000 ms ran out");
}

TEST(IdAccounting, AFailureNoIdAccountsForIsKept) {
    Script s({1});
    s.Probe();
    s.Row(1, false);
    // The one ID is properly missing, so this failure is tied to nothing that was asked. It must
    // still keep the run from passing as whole.
    s.RunOther(Outcome::Failed);
    s.Answered(0);
    const QueryOutcome outcome = s.Finish(Posted({1}));
    EXPECT_TRUE(outcome.unaccounted);
    EXPECT_FALSE(outcome.Whole());
}

}  // namespace
