// A scriptable host database and its recordsets, for tests of the module.
//
//   FakeDatabase db;
//   db.Respond(Match::Exact(StatementText(DetailProbe(7))), Reply::Rows({{{u"count", Value::Int(1)}}}));
//   db.Respond(Match::Contains(u"Table_7_Detail "), Reply::Fail(E_FAIL, /*recordset*/ true));
//
// Every SQL text is logged; AddRef/Release are counted (the fake starts with
// one reference, which the test hands over with SetDatabase) and never delete;
// every recordset is tracked: how many were made, how many are open, the most
// open at once, and any released twice. Calls that no caller should make
// (reserved slots, a Release below zero) fail the running test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appdetail/host_database.h"
#include "appdetail/hostkit/host_database_base.h"
#include "support/counted_double.h"
#include "support/wide_text.h"

namespace testing_support {

// One column value of a row.
struct Value {
    enum class Kind { Int, Bits, Text, Null, Fail };
    Kind kind = Kind::Null;
    int64_t number = 0;  // Int
    uint64_t bits = 0;   // Bits: the 8 bytes GetDate/GetDouble deliver
    WideText text;       // Text
    bool lengthOverridden = false;
    uint32_t reportedLength = 0;  // Text: the size GetString reports, when overridden
    bool terminated = true;       // Text: false when GetString writes no terminator
    HRESULT failure = 0;          // Fail: what every reader answers

    static Value Int(int64_t v);
    static Value Bits(uint64_t v);
    static Value Double(double v);
    static Value Text(const WideText& v);
    // A text whose size query reports `length` instead of its true size.
    static Value TextWithLength(const WideText& v, uint32_t length);
    // A careless host's text: its size query reports the units without a
    // terminator, and the read fills the whole buffer with no terminator.
    static Value TextUnterminated(const WideText& v);
    static Value Null();
    static Value Fail(HRESULT code);
};

using Column = std::pair<WideText, Value>;
using Row = std::vector<Column>;

// What one ExecuteQuery answers.
struct Reply {
    HRESULT result = S_OK;
    bool recordset = true;
    std::vector<Row> rows;

    static Reply Rows(std::vector<Row> rows);
    static Reply Empty();                                 // a recordset with no row
    static Reply Fail(HRESULT code, bool withRecordset);  // negative result, rows none
    static Reply NoRecordset(HRESULT code = S_OK);
    static Reply Count(uint32_t count);  // one row: "count" = count
};

// Which statements a rule applies to.
struct Match {
    std::function<bool(const WideText&)> test;
    static Match Exact(const WideText& sql);
    static Match Prefix(const WideText& sql);
    static Match Contains(const WideText& part);
    static Match Any();
};

// Kinds of host call, for counting and for injected failures.
enum class HostCall { ExecuteQuery, MoveNext, GetDate, GetString, GetDouble, GetInt64, GetInt32, GetUInt32, IsEOF };

// One counted host call: its kind, the column it read (readers only), and
// the statement it belongs to, as an index into FakeDatabase::queries(): the
// statement itself for ExecuteQuery, the one that made the recordset otherwise.
struct HostCallEntry {
    HostCall call;
    WideText column;
    size_t query;
};

struct RecordsetTracker {
    int made = 0;
    int open = 0;
    int mostOpen = 0;
    int overReleased = 0;
    int hostCalls = 0;  // every call counted by HostCall
    // When > 0, that call (1-based) answers injectedFailure instead (IsEOF
    // answers 1, no row; MoveNext fails without moving). A failed
    // ExecuteQuery hands out no recordset, unless withRecordset is set and
    // its reply has one.
    int failHostCall = 0;
    HRESULT injectedFailure = E_FAIL;
    bool withRecordset = false;
    std::vector<HostCallEntry> callLog;

    // Counts a call; true when this call is the one to fail.
    bool Count(HostCall call, size_t query, const wchar16* column = nullptr);
    // How many calls of that kind were counted.
    int Calls(HostCall call) const;
};

class FakeRecordset;

class FakeDatabase final : public CountedDouble<appdetail::hostkit::HostDatabaseBase> {
public:
    FakeDatabase();
    ~FakeDatabase();
    FakeDatabase(const FakeDatabase&) = delete;
    FakeDatabase& operator=(const FakeDatabase&) = delete;

    // Rules are tried newest first; a rule made with `times` stops after that
    // many uses. With no rule matching, the default reply answers (a failure
    // without a recordset unless changed).
    void Respond(Match match, Reply reply, int times = -1);
    void SetDefault(Reply reply) { default_ = std::move(reply); }

    const std::vector<WideText>& queries() const { return queries_; }
    RecordsetTracker& tracker() { return *tracker_; }
    // Release calls in order across every fake that shares this log.
    void SetEventLog(std::vector<std::string>* log) { SetReleaseLog(log, "database.Release"); }

    HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) override;

private:
    struct Rule {
        Match match;
        Reply reply;
        int remaining;
    };
    // A reserved slot fails the running test.
    HRESULT ReservedSlot(const char* interfaceName, int slot) noexcept override;

    std::vector<Rule> rules_;
    Reply default_;
    std::vector<WideText> queries_;
    std::unique_ptr<RecordsetTracker> tracker_;
    // Every recordset stays until the database goes, so a Release too many is
    // counted instead of touching freed memory.
    std::vector<std::unique_ptr<FakeRecordset>> recordsets_;
};

}  // namespace testing_support
