// Every call into the host database (ExecuteQuery, every reader, IsEOF,
// MoveNext) failed in turn, one per run, until a run makes fewer calls than
// the failure's number. Each failure has one outcome, worked out here from
// the call that failed and the rules of each query:
//   - the detail probe retries a failed query; a count it cannot read is 0,
//     the table absent, every ID missing;
//   - a row query that fails gives no record and no report; a row whose
//     IsEOF answers no row is a missing application;
//   - a column read that fails leaves that value absent; a string ID that
//     cannot be read leaves its text absent and is not looked up;
//   - a text's second GetString is not examined: it leaves the empty text;
//   - a lookup whose ExecuteQuery gives no recordset, whose IsEOF answers no
//     row, or whose size query fails, lists the string ID as missing; a
//     lookup's result code is not examined, so a failure that still hands
//     out a recordset changes nothing;
//   - the package probe retries, a count it cannot read fails GetPackages;
//     a package row query that fails fails GetPackages; IsEOF that answers
//     no row ends the packages there; a MoveNext that fails to move reads
//     the same row again.
// The loop runs twice: a failed ExecuteQuery hands out no recordset, then
// one that it must give back.
#include <gtest/gtest.h>

#include <algorithm>

#include "appdetail/hostkit/module_protocol.h"
#include "reliability_scenario.h"

namespace reliability {
namespace {

using namespace testing_support;

using appdetail::hostkit::RecognizeStatement;
using appdetail::hostkit::StatementKind;

// The value a column fills, taken away or emptied.
void Absent(DetailValues& v, const WideText& column) {
    if (column == AD_TEXT("ApplicationID"))
        v.applicationId.reset();
    else if (column == AD_TEXT("OrderIndex"))
        v.orderIndex.reset();
    else if (column == AD_TEXT("ReleaseDate"))
        v.releaseDate.reset();
    else if (column == AD_TEXT("Price"))
        v.price.reset();
    else if (column == AD_TEXT("Version"))
        v.version.reset();
    else if (column == AD_TEXT("IconURL"))
        v.iconUrl.reset();
    else if (column == AD_TEXT("PriceUnit"))
        v.priceUnit.reset();
    else if (column == AD_TEXT("DetailURL"))
        v.detailUrl.reset();
    else if (column == AD_TEXT("Name"))
        v.name.reset();
    else if (column == AD_TEXT("Company"))
        v.company.reset();
    else if (column == AD_TEXT("Description"))
        v.description.reset();
    else
        ADD_FAILURE() << "no detail column " << Narrow(column);
}

std::optional<WideText>* TextOf(DetailValues& v, const WideText& column) {
    if (column == AD_TEXT("Version")) return &v.version;
    if (column == AD_TEXT("IconURL")) return &v.iconUrl;
    if (column == AD_TEXT("PriceUnit")) return &v.priceUnit;
    if (column == AD_TEXT("DetailURL")) return &v.detailUrl;
    if (column == AD_TEXT("Name")) return &v.name;
    if (column == AD_TEXT("Company")) return &v.company;
    if (column == AD_TEXT("Description")) return &v.description;
    ADD_FAILURE() << "no text column " << Narrow(column);
    return &v.version;
}

void Absent(PackageValues& v, const WideText& column) {
    if (column == AD_TEXT("Language"))
        v.language.reset();
    else if (column == AD_TEXT("Size"))
        v.size.reset();
    else if (column == AD_TEXT("InstallMethod"))
        v.installMethod.reset();
    else if (column == AD_TEXT("PackageURL"))
        v.packageUrl.reset();
    else if (column == AD_TEXT("InstallSize"))
        v.installSize.reset();
    else if (column == AD_TEXT("ConfigString"))
        v.configString.reset();
    else
        ADD_FAILURE() << "no package column " << Narrow(column);
}

void Emptied(PackageValues& v, const WideText& column) {
    if (column == AD_TEXT("Language"))
        v.language = WideText();
    else if (column == AD_TEXT("PackageURL"))
        v.packageUrl = WideText();
    else if (column == AD_TEXT("ConfigString"))
        v.configString = WideText();
    else
        ADD_FAILURE() << "no package text column " << Narrow(column);
}

// The scenario as the catalogue holds it, changed by one failed host call,
// then turned into what the host sees.
class Model {
public:
    Model() {
        for (int32_t id : kRequestedIds) {
            Entry entry;
            entry.id = id;
            entry.hasRow = id != kMissingApplication;
            entry.values = ExpectedDetail(id);
            entry.strings = {{{AD_TEXT("Name"), NameId(id)},
                              {AD_TEXT("Company"), CompanyId(id)},
                              {AD_TEXT("Description"), DescriptionId(id)}}};
            entries_.push_back(entry);
        }
    }

    // Applies the failure of `failed`, the call with that number in the
    // fault-free run's log.
    void Fail(const std::vector<HostCallEntry>& log, size_t failed, const std::vector<WideText>& queries,
              bool withRecordset) {
        const HostCallEntry& call = log[failed];
        const WideText& sql = queries[call.query];
        // Calls of this statement's recordset before the failed one.
        auto earlier = [&](HostCall kind) {
            int n = 0;
            for (size_t i = 0; i < failed; ++i) n += log[i].query == call.query && log[i].call == kind;
            return n;
        };
        // A text is read in two GetString calls on the same row, that is,
        // with no IsEOF of the statement between them.
        bool secondRead = false;
        for (size_t i = failed; call.call == HostCall::GetString && i-- > 0;) {
            if (log[i].query != call.query) continue;
            if (log[i].call == HostCall::IsEOF) break;
            if (log[i].call == HostCall::GetString && log[i].column == call.column) secondRead = true;
        }
        const auto statement = RecognizeStatement(sql);
        const auto kind = statement ? statement->kind : StatementKind::DetailProbe;
        const bool detailTable = kind == StatementKind::DetailProbe || kind == StatementKind::DetailRows;
        if (!statement || (detailTable && statement->table != kDetailTable)) {
            ADD_FAILURE() << "a statement the scenario does not know: " << Narrow(sql);
        } else if (kind == StatementKind::DetailProbe) {
            // A failed attempt is tried again and the next one answers.
            if (call.call == HostCall::GetUInt32) tableFound_ = false;
        } else if (kind == StatementKind::DetailRows) {
            Entry& entry = Find(statement->id);
            switch (call.call) {
                case HostCall::ExecuteQuery: entry.queryFails = true; break;
                case HostCall::IsEOF: entry.hasRow = false; break;
                case HostCall::MoveNext: break;  // its result is not examined
                case HostCall::GetString:
                    if (secondRead)
                        *TextOf(entry.values, call.column) = WideText();
                    else
                        Absent(entry.values, call.column);
                    break;
                default:
                    Absent(entry.values, call.column);
                    for (auto& field : entry.strings)
                        if (field.first == call.column) field.second.reset();  // not looked up
            }
        } else if (kind == StatementKind::LocalizedString) {
            const int32_t stringId = statement->id;
            Entry* owner = nullptr;
            WideText column;
            for (Entry& entry : entries_)
                for (const auto& field : entry.strings)
                    if (field.second == stringId) owner = &entry, column = field.first;
            ASSERT_NE(owner, nullptr) << "no field looks up string " << stringId;
            const bool notFound = (call.call == HostCall::ExecuteQuery && !withRecordset) ||
                                  call.call == HostCall::IsEOF || (call.call == HostCall::GetString && !secondRead);
            if (secondRead) *TextOf(owner->values, column) = WideText();
            if (notFound) {
                Absent(owner->values, column);
                unresolved_.push_back(stringId);
            }
        } else if (kind == StatementKind::PackageProbe) {
            if (call.call == HostCall::GetUInt32) packagesFail_ = true;
        } else {
            // The row a reader stands on: IsEOF is asked once before each row.
            const int row = earlier(HostCall::IsEOF) - 1;
            switch (call.call) {
                case HostCall::ExecuteQuery: packagesFail_ = true; break;
                case HostCall::IsEOF: packageRows_ = std::min(packageRows_, row + 1); break;
                case HostCall::MoveNext: repeatedRow_ = row; break;
                case HostCall::GetString: packageChange_ = {row, call.column, secondRead}; break;
                default: packageChange_ = {row, call.column, false};
            }
        }
    }

    Outcome Expected() const {
        Outcome out;
        out.handedOut = true;
        for (const Entry& entry : entries_) {
            if (!tableFound_ || (!entry.queryFails && !entry.hasRow)) {
                out.missingApplications.push_back(entry.id);
                continue;
            }
            if (entry.queryFails) continue;  // no record, not reported
            out.records.push_back(entry.values);
            for (const auto& field : entry.strings) {
                if (!field.second || *field.second == 0) continue;
                const bool unresolved = *field.second == kMissingString ||
                                        std::count(unresolved_.begin(), unresolved_.end(), *field.second) > 0;
                if (unresolved) out.missingStrings.push_back(*field.second);
            }
        }
        const bool missing = !out.missingApplications.empty() || !out.missingStrings.empty();
        out.query = missing ? S_DATA_MISSING : S_OK;
        out.guidZero = !missing;
        out.posts = missing ? 1 : 0;
        out.packagesAsked = !out.records.empty();
        if (!out.packagesAsked) return out;
        out.packagesOf = out.records.front().applicationId.value_or(0);
        out.packages = packagesFail_ ? E_FAIL : S_OK;
        if (packagesFail_ || out.packagesOf == 0) return out;  // application 0 has no package rows
        for (int row = 0; row < packageRows_; ++row) {
            PackageValues values = ExpectedPackage(out.packagesOf, row);
            if (packageChange_.row == row) {
                if (packageChange_.emptied)
                    Emptied(values, packageChange_.column);
                else
                    Absent(values, packageChange_.column);
            }
            out.packageRows.push_back(values);
            if (repeatedRow_ == row) out.packageRows.push_back(ExpectedPackage(out.packagesOf, row));
        }
        return out;
    }

private:
    struct Entry {
        int32_t id = 0;
        bool hasRow = true;
        bool queryFails = false;
        DetailValues values;
        // The localized fields and their string IDs; none when the ID could not be read.
        std::vector<std::pair<WideText, std::optional<int32_t>>> strings;
    };
    struct PackageChange {
        int row = -1;
        WideText column;
        bool emptied = false;
    };

    Entry& Find(int32_t id) {
        for (Entry& entry : entries_)
            if (entry.id == id) return entry;
        ADD_FAILURE() << "no requested ID " << id;
        return entries_.front();
    }

    std::vector<Entry> entries_;
    bool tableFound_ = true;
    std::vector<int32_t> unresolved_;
    bool packagesFail_ = false;
    int packageRows_ = 2;
    int repeatedRow_ = -1;
    PackageChange packageChange_;
};

void ExpectOutcome(const Outcome& got, const Outcome& expected) {
    EXPECT_EQ(got.query, expected.query) << std::hex << got.query;
    EXPECT_EQ(got.handedOut, expected.handedOut);
    EXPECT_EQ(got.guidZero, expected.guidZero);
    EXPECT_EQ(got.records, expected.records);
    EXPECT_EQ(got.posts, expected.posts);
    EXPECT_TRUE(got.reportsWellFormed);
    EXPECT_EQ(got.missingApplications, expected.missingApplications);
    EXPECT_EQ(got.missingStrings, expected.missingStrings);
    EXPECT_EQ(got.packagesAsked, expected.packagesAsked);
    EXPECT_EQ(got.packagesOf, expected.packagesOf);
    EXPECT_EQ(got.packages, expected.packages) << std::hex << got.packages;
    EXPECT_EQ(got.packageRows, expected.packageRows);
}

const char* Name(HostCall call) {
    static const char* const kNames[] = {"ExecuteQuery", "MoveNext", "GetDate",   "GetString", "GetDouble",
                                         "GetInt64",     "GetInt32", "GetUInt32", "IsEOF"};
    return kNames[static_cast<int>(call)];
}

class HostFaultLoop : public ::testing::TestWithParam<bool> {};

TEST_P(HostFaultLoop, EveryHostCallFailedGivesItsOwnOutcome) {
    const bool withRecordset = GetParam();
    std::vector<HostCallEntry> log;
    std::vector<WideText> queries;
    {
        Scenario scenario;
        ExpectOutcome(scenario.Run(), FullOutcome());
        log = scenario.db().tracker().callLog;
        queries = scenario.db().queries();
    }
    ASSERT_FALSE(log.empty());
    std::printf("[ figures  ] host calls: %zu in the session, %zu statements\n", log.size(), queries.size());

    size_t n = 1;
    for (;; ++n) {
        Scenario scenario;
        RecordsetTracker& tracker = scenario.db().tracker();
        tracker.failHostCall = static_cast<int>(n);
        tracker.withRecordset = withRecordset;
        const Outcome got = scenario.Run();
        if (static_cast<size_t>(tracker.hostCalls) < n) {
            ExpectOutcome(got, FullOutcome());
            break;
        }
        ASSERT_LE(n, log.size()) << "a failure made the session call the host more than the fault-free run";
        const HostCallEntry& call = log[n - 1];
        SCOPED_TRACE(::testing::Message() << "host call " << n << ": " << Name(call.call) << " " << Narrow(call.column)
                                          << " on " << Narrow(queries[call.query]));
        ASSERT_EQ(tracker.callLog[n - 1].call, call.call) << "the same calls up to the failed one";
        ASSERT_EQ(tracker.callLog[n - 1].column, call.column);
        Model model;
        model.Fail(log, n - 1, queries, withRecordset);
        ExpectOutcome(got, model.Expected());
        scenario.Finish();
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(n, log.size() + 1) << "the loop ends on the first run that makes fewer calls";
}

INSTANTIATE_TEST_SUITE_P(Failures, HostFaultLoop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithRecordset" : "WithoutRecordset";
                         });

}  // namespace
}  // namespace reliability
