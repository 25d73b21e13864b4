// Every allocation of the scenario failed in turn, once (transient) and from
// then on (persistent), until a run asks for no more allocations than it is
// allowed: after each, the outcome is one that allocation failure may cause
// (a collection, or the room for the lists and the records, that cannot be
// had is E_FAIL; a record that cannot be made is missing and not reported,
// and one that was made is never dropped; a text that cannot be read for
// lack of room is absent, or empty where the lookup found the string; a
// record whose text block cannot be had has no text at all; a report block that
// cannot be had leaves S_OK; a package collection that cannot be made is
// E_FAIL; a package record that cannot be made ends the rows), everything
// else is as the catalogue holds it, and every reference, recordset and
// allocation is given back.
#include <gtest/gtest.h>

#include <cstdio>
#include <type_traits>

#include "appdetail/hostkit/record_fields.h"
#include "reliability_scenario.h"

namespace reliability {
namespace {

using testing_support::AllocationScope;

// An allocation failure may take a text away (absent), or empty a localized
// one whose string the catalogue has; it never changes a number or makes a
// text up. Answers 1 for a degraded value, 0 for the full one.
template <class T>
int Degradation(const char* name, const std::optional<T>& got, const std::optional<T>& full, bool mayEmpty = false) {
    if (got == full) return 0;
    if constexpr (std::is_same_v<T, WideText>) {
        const bool hadText = full.has_value() && !full->empty();
        if (hadText && !got) return 1;
        if (hadText && mayEmpty && got->empty()) return 1;
    }
    ADD_FAILURE() << name << " is neither the catalogue's value nor one that no memory can leave";
    return 0;
}

template <class Field>
constexpr bool kIsText = std::is_same_v<typename std::decay_t<Field>::ValueType, WideText>;

// A record keeps its texts in one block: when that block cannot be had,
// every text of the record is absent at once, which counts as one thing lost.
template <class Values, class Fields>
bool TextsAbsent(const Values& v, const Fields& fields) {
    bool absent = true;
    appdetail::hostkit::ForEachField(fields, [&](const auto& field) {
        if constexpr (kIsText<decltype(field)>) absent = absent && !(v.*field.member);
    });
    return absent;
}

// Numbers never degrade; texts one by one, or all at once. A localized
// text may also come back empty.
template <class Values, class Fields>
int Degradations(const Values& got, const Values& full, const Fields& fields) {
    int numbers = 0;
    appdetail::hostkit::ForEachField(fields, [&](const auto& field) {
        if constexpr (!kIsText<decltype(field)>)
            numbers += Degradation(field.name, got.*field.member, full.*field.member);
    });
    if (TextsAbsent(got, fields) && !TextsAbsent(full, fields)) return numbers + 1;
    int texts = 0;
    appdetail::hostkit::ForEachField(fields, [&](const auto& field) {
        if constexpr (kIsText<decltype(field)>)
            texts += Degradation(field.name, got.*field.member, full.*field.member, field.localized());
    });
    return numbers + texts;
}

int Degradations(const DetailValues& got, const DetailValues& full) {
    return Degradations(got, full, appdetail::hostkit::kApplicationFields<WideText>);
}

int Degradations(const PackageValues& got, const PackageValues& full) {
    return Degradations(got, full, appdetail::hostkit::kPackageFields<WideText>);
}

// Got must be the full list less some items, in order; `key` tells items
// apart by a value that needs no memory. Each item missing or degraded
// counts; with `missingCountOnce`, all missing items count as one (a loop
// that ended early).
template <class Values, class Key>
int ListDegradations(const std::vector<Values>& got, const std::vector<Values>& full, Key key, bool missingCountOnce) {
    int degradations = 0;
    size_t missing = 0;
    size_t next = 0;
    for (const Values& item : got) {
        while (next < full.size() && key(full[next]) != key(item)) ++next, ++missing;
        if (next == full.size()) {
            ADD_FAILURE() << "an item that is not in the catalogue, or out of order";
            return degradations;
        }
        degradations += Degradations(item, full[next++]);
    }
    missing += full.size() - next;
    return degradations + static_cast<int>(missingCountOnce ? missing > 0 : missing);
}

// How many things the run lost against the full outcome; fails the test on
// anything that no allocation failure may cause.
int Degradations(const Outcome& got) {
    const Outcome full = FullOutcome();
    if (got.query == E_FAIL) {
        EXPECT_FALSE(got.handedOut) << "E_FAIL writes no collection";
        EXPECT_TRUE(got.guidZero);
        EXPECT_EQ(got.posts, 0u);
        return 1;
    }
    EXPECT_TRUE(got.query == S_OK || got.query == S_DATA_MISSING) << std::hex << got.query;
    EXPECT_TRUE(got.handedOut);
    EXPECT_FALSE(got.guidZero) << "application 14 is always missing, whatever else fails";

    int degradations = ListDegradations(
        got.records, full.records, [](const DetailValues& v) { return v.applicationId; }, false);
    bool withMissingString = false;
    for (const DetailValues& record : got.records) withMissingString |= record.applicationId == 13;

    if (got.query == S_DATA_MISSING) {
        EXPECT_EQ(got.posts, 1u);
        EXPECT_TRUE(got.reportsWellFormed);
        EXPECT_EQ(got.missingApplications, full.missingApplications) << "a record that cannot be made is not reported";
        // String 133 is looked up on application 13's record only, and a
        // record that has been made always reaches the collection (its room
        // is reserved before any row is read): the string is reported exactly
        // when the record came back.
        if (withMissingString) {
            EXPECT_EQ(got.missingStrings, full.missingStrings);
        } else {
            EXPECT_TRUE(got.missingStrings.empty()) << "a string reported for a record that was dropped";
        }
    } else {
        EXPECT_EQ(got.posts, 0u) << "S_OK: no block for the report, nothing posted";
        ++degradations;
    }

    EXPECT_EQ(got.packagesAsked, !got.records.empty());
    if (got.packagesAsked) {
        EXPECT_EQ(got.packagesOf, got.records.front().applicationId.value_or(-1));
        if (got.packages == E_FAIL) {
            ++degradations;
        } else {
            EXPECT_EQ(got.packages, S_OK);
            const std::vector<PackageValues> rows = {ExpectedPackage(got.packagesOf, 0),
                                                     ExpectedPackage(got.packagesOf, 1)};
            degradations += ListDegradations(
                got.packageRows, rows, [](const PackageValues& v) { return v.size; }, true);
        }
    }
    return degradations;
}

TEST(OutOfMemoryLoop, AllocationPointsOfEachOperation) {
    Scenario scenario;
    AllocationScope counting;
    PhaseCounts phases;
    const Outcome outcome = scenario.Run(&counting, &phases);
    EXPECT_EQ(counting.failures(), 0);
    EXPECT_EQ(Degradations(outcome), 0) << Describe(outcome);
    EXPECT_GT(phases.query, 0);
    EXPECT_EQ(phases.walk, 0) << "walking and every getter allocate nothing";
    EXPECT_GT(phases.packages, 0);
    EXPECT_EQ(phases.release, 0);
    std::printf(
        "[ figures  ] allocation points: QueryApplicationDetails %lld, walk and every getter %lld, "
        "GetPackages %lld, release %lld\n",
        static_cast<long long>(phases.query), static_cast<long long>(phases.walk),
        static_cast<long long>(phases.packages), static_cast<long long>(phases.release));
    RecordProperty("query_allocations", static_cast<int>(phases.query));
    RecordProperty("packages_allocations", static_cast<int>(phases.packages));
}

class OutOfMemoryLoop : public ::testing::TestWithParam<bool> {};

TEST_P(OutOfMemoryLoop, EveryAllocationFailedEndsInAnAllowedOutcome) {
    const bool persistent = GetParam();
    int64_t points = 0;
    {
        Scenario scenario;
        AllocationScope counting;
        scenario.Run();
        points = counting.attempts();
    }
    int64_t n = 1;
    for (;; ++n) {
        SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << points << " fails");
        Scenario scenario;
        Outcome outcome;
        int64_t failures = 0;
        {
            AllocationScope faults(n, persistent);
            outcome = scenario.Run();
            failures = faults.failures();
            EXPECT_EQ(faults.live(), 0) << "everything the run allocated is freed";
        }
        scenario.Finish();
        const int degradations = Degradations(outcome);
        if (failures == 0) {
            EXPECT_EQ(degradations, 0) << Describe(outcome);
            break;
        }
        if (persistent) {
            EXPECT_GE(degradations, 1) << "every allocation point shows when it fails: " << Describe(outcome);
        } else {
            EXPECT_EQ(failures, 1);
            EXPECT_EQ(degradations, 1) << "one failure, one thing lost: " << Describe(outcome);
        }
        if (::testing::Test::HasFailure() || n > points + 1) break;
    }
    EXPECT_EQ(n, points + 1) << "the loop ends on the first run that no failure reached";
}

INSTANTIATE_TEST_SUITE_P(Modes, OutOfMemoryLoop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Persistent" : "Transient";
                         });

}  // namespace
}  // namespace reliability
