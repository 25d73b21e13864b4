/*
 * Plays the host's side of a query: ExecuteQuery logs the text, picks the newest matching rule and
 * hands out a FakeRecordset over a copy of that rule's rows. The recordset's getters look the
 * column up in the current row and fail when its Value kind does not fit. Both classes report
 * their calls to one RecordsetTracker, so a single running number covers queries, moves, reads and
 * end checks, and failHostCall can pick one of them. The database owns the recordsets beyond their
 * last Release, which lets a late call be reported as a test failure.
 */
#include "support/fake_host_database.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testing_support {

Value Value::Int(int64_t v) {
    Value out;
    out.kind = Kind::Int;
    out.number = v;
    return out;
}

Value Value::Bits(uint64_t v) {
    Value out;
    out.kind = Kind::Bits;
    out.bits = v;
    return out;
}

Value Value::Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Bits(bits);
}

Value Value::Text(const WideText& v) {
    Value out;
    out.kind = Kind::Text;
    out.text = v;
    return out;
}

Value Value::TextWithLength(const WideText& v, uint32_t length) {
    Value out = Text(v);
    out.lengthOverridden = true;
    out.reportedLength = length;
    return out;
}

// For "abc" the size query answers 3, where a normal text answers 4.
Value Value::TextUnterminated(const WideText& v) {
    Value out = TextWithLength(v, static_cast<uint32_t>(v.size()));
    out.terminated = false;
    return out;
}

Value Value::Null() {
    return Value();
}

Value Value::Fail(HRESULT code) {
    Value out;
    out.kind = Kind::Fail;
    out.failure = code;
    return out;
}

Reply Reply::Rows(std::vector<Row> rows) {
    Reply out;
    out.rows = std::move(rows);
    return out;
}

Reply Reply::Empty() {
    return Reply();
}

Reply Reply::Fail(HRESULT code, bool withRecordset) {
    Reply out;
    out.result = code;
    out.recordset = withRecordset;
    return out;
}

Reply Reply::NoRecordset(HRESULT code) {
    Reply out;
    out.result = code;
    out.recordset = false;
    return out;
}

Reply Reply::Count(uint32_t count) {
    return Rows({{{AD_TEXT("count"), Value::Int(count)}}});
}

Match Match::Exact(const WideText& sql) {
    return {[sql](const WideText& s) { return s == sql; }};
}

// A text shorter than the prefix does not match: compare() clamps the count to the units that are
// there.
Match Match::Prefix(const WideText& sql) {
    return {[sql](const WideText& s) { return s.compare(0, sql.size(), sql) == 0; }};
}

Match Match::Contains(const WideText& part) {
    return {[part](const WideText& s) { return s.find(part) != WideText::npos; }};
}

Match Match::Any() {
    return {[](const WideText&) { return true; }};
}

// The call is logged and numbered before the decision, so a failed call takes a number too. With
// failHostCall at 3 the third call fails and the fourth goes through again.
bool RecordsetTracker::Count(HostCall call, size_t query, const wchar16* column) {
    callLog.push_back({call, column != nullptr ? WideText(column) : WideText(), query});
    ++hostCalls;
    return failHostCall > 0 && hostCalls == failHostCall;
}

int RecordsetTracker::Calls(HostCall call) const {
    int n = 0;
    for (const HostCallEntry& entry : callLog) n += entry.call == call ? 1 : 0;
    return n;
}

// One result set over a copy of the reply's rows.
class FakeRecordset final : public CountedDouble<appdetail::hostkit::HostRecordsetBase> {
public:
    FakeRecordset(std::vector<Row> rows, RecordsetTracker* tracker, size_t query)
        : CountedDouble("recordset"), rows_(std::move(rows)), tracker_(tracker), query_(query) {
        ++tracker_->made;
        ++tracker_->open;
        if (tracker_->open > tracker_->mostOpen) tracker_->mostOpen = tracker_->open;
    }

    HRESULT APPDETAIL_CALL MoveNext() override {
        if (!Alive("MoveNext")) return E_FAIL;
        if (tracker_->Count(HostCall::MoveNext, query_)) return tracker_->injectedFailure;
        // Stops one past the last row: with two rows the cursor goes 0, 1, 2 and stays there, and
        // further moves still answer S_OK.
        if (cursor_ < rows_.size()) ++cursor_;
        return S_OK;
    }
    HRESULT APPDETAIL_CALL GetDate(const wchar16* column, double* value) override {
        return ReadBits(HostCall::GetDate, column, value);
    }
    HRESULT APPDETAIL_CALL GetString(const wchar16* column, wchar16* buffer, uint32_t* length) override {
        const Value* v = nullptr;
        HRESULT hr = Find(HostCall::GetString, column, &v);
        if (hr < 0) return hr;
        if (v->kind != Value::Kind::Text) return E_FAIL;
        if (length == nullptr) {
            ADD_FAILURE() << "GetString without a length address";
            return E_POINTER;
        }
        uint32_t needed = static_cast<uint32_t>(v->text.size() + 1);
        // A null buffer asks for the size, in units and with the terminator: 4 for "abc".
        if (buffer == nullptr) {
            *length = v->lengthOverridden ? v->reportedLength : needed;
            return S_OK;
        }
        // Writes at most *length units, terminated, like a careful host.
        uint32_t capacity = *length;
        // Must come before the subtraction below, where capacity 0 would wrap round to a huge
        // number of units.
        if (capacity == 0) return E_FAIL;
        if (!v->terminated) {
            size_t units = v->text.size() < capacity ? v->text.size() : capacity;
            std::memcpy(buffer, v->text.data(), units * sizeof(wchar16));
            return S_OK;
        }
        // A short buffer truncates the text and still answers S_OK: "abc" into 2 units gives "a"
        // and the terminator. *length stays as the caller set it.
        uint32_t units = needed - 1 < capacity - 1 ? needed - 1 : capacity - 1;
        std::memcpy(buffer, v->text.data(), units * sizeof(wchar16));
        buffer[units] = 0;
        return S_OK;
    }
    HRESULT APPDETAIL_CALL GetDouble(const wchar16* column, double* value) override {
        return ReadBits(HostCall::GetDouble, column, value);
    }
    HRESULT APPDETAIL_CALL GetInt64(const wchar16* column, int64_t* value) override {
        const Value* v = nullptr;
        HRESULT hr = Find(HostCall::GetInt64, column, &v);
        if (hr < 0) return hr;
        if (v->kind != Value::Kind::Int) return E_FAIL;
        *value = v->number;
        return S_OK;
    }
    HRESULT APPDETAIL_CALL GetInt32(const wchar16* column, int32_t* value) override {
        const Value* v = nullptr;
        HRESULT hr = Find(HostCall::GetInt32, column, &v);
        if (hr < 0) return hr;
        // Checked before the narrowing cast: 3000000000 fails here but passes GetUInt32, and -1
        // does the reverse.
        if (v->kind != Value::Kind::Int || v->number < INT32_MIN || v->number > INT32_MAX) return E_FAIL;
        *value = static_cast<int32_t>(v->number);
        return S_OK;
    }
    HRESULT APPDETAIL_CALL GetUInt32(const wchar16* column, uint32_t* value) override {
        const Value* v = nullptr;
        HRESULT hr = Find(HostCall::GetUInt32, column, &v);
        if (hr < 0) return hr;
        if (v->kind != Value::Kind::Int || v->number < 0 || v->number > UINT32_MAX) return E_FAIL;
        *value = static_cast<uint32_t>(v->number);
        return S_OK;
    }
    int32_t APPDETAIL_CALL IsEOF() override {
        if (!Alive("IsEOF")) return 1;
        // An end check has no failure code to give, so an injected failure shows as the end of the
        // rows.
        if (tracker_->Count(HostCall::IsEOF, query_)) return 1;
        return cursor_ >= rows_.size() ? 1 : 0;
    }

private:
    bool Alive(const char* what) {
        // The object's memory outlives its last Release, so the count can still be read here.
        if (refs() > 0) return true;
        ADD_FAILURE() << "IHostRecordset::" << what << " called after the last Release";
        return false;
    }
    HRESULT ReservedSlot(const char* interfaceName, int slot) noexcept override {
        ADD_FAILURE() << "the module called " << interfaceName << " slot " << slot;
        return E_NOTIMPL;
    }
    // The current row's value for column, or a failure code.
    HRESULT Find(HostCall call, const wchar16* column, const Value** out) {
        if (!Alive("reader")) return E_FAIL;
        // Counted before the column is looked up, so reads of unknown or null columns appear in
        // the log too.
        if (tracker_->Count(call, query_, column)) return tracker_->injectedFailure;
        if (column == nullptr || cursor_ >= rows_.size()) return E_FAIL;
        // The first column of that name wins. The pointer given out stays valid because rows_ does
        // not change after construction.
        for (const Column& c : rows_[cursor_]) {
            if (c.first == column) {
                if (c.second.kind == Value::Kind::Null) return E_HOSTDB_NULLVALUE;
                if (c.second.kind == Value::Kind::Fail) return c.second.failure;
                *out = &c.second;
                return S_OK;
            }
        }
        return E_FAIL;  // unknown column
    }
    HRESULT ReadBits(HostCall call, const wchar16* column, double* value) {
        const Value* v = nullptr;
        HRESULT hr = Find(call, column, &v);
        if (hr < 0) return hr;
        if (v->kind != Value::Kind::Bits) return E_FAIL;
        std::memcpy(value, &v->bits, sizeof v->bits);  // byte copy: no FPU involved
        return S_OK;
    }

    std::vector<Row> rows_;
    size_t cursor_ = 0;
    void OnAddRef() override { ADD_FAILURE() << "the module never calls IHostRecordset::AddRef"; }
    // Runs as the count drops from 1 to 0. A Release after that goes to OnReleasedTooOften
    // instead, so open is not lowered twice.
    void OnLastRelease() override { --tracker_->open; }
    void OnReleasedTooOften() override {
        ++tracker_->overReleased;
        ADD_FAILURE() << "recordset released more often than it was handed out";
    }

    RecordsetTracker* tracker_;
    size_t query_;  // index of the statement that made it
};

FakeDatabase::FakeDatabase()
    : CountedDouble("database"), default_(Reply::NoRecordset(E_FAIL)), tracker_(std::make_unique<RecordsetTracker>()) {}

// Defined here because destroying recordsets_ needs the complete FakeRecordset, which the header
// only declares.
FakeDatabase::~FakeDatabase() = default;

// A positive times counts down to 0, which switches the rule off; a negative one is left alone and
// means no limit.
void FakeDatabase::Respond(Match match, Reply reply, int times) {
    rules_.push_back({std::move(match), std::move(reply), times});
}

HRESULT FakeDatabase::ReservedSlot(const char* interfaceName, int slot) noexcept {
    ADD_FAILURE() << "the module called " << interfaceName << " slot " << slot;
    return E_NOTIMPL;
}

HRESULT APPDETAIL_CALL FakeDatabase::ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) {
    if (sql == nullptr || recordset == nullptr) {
        ADD_FAILURE() << "ExecuteQuery with a null argument";
        return E_POINTER;
    }
    if (*recordset != nullptr) ADD_FAILURE() << "ExecuteQuery with a non-null recordset pointer";
    queries_.emplace_back(sql);
    if (refs() <= 0) ADD_FAILURE() << "ExecuteQuery on a database with no reference left";
    const size_t query = queries_.size() - 1;
    const bool fail = tracker_->Count(HostCall::ExecuteQuery, query);
    // Returns before the rules are looked at, so a limited rule keeps its use for the next query.
    // With withRecordset set, the matching rule is used up and only its result code is replaced.
    if (fail && !tracker_->withRecordset) return tracker_->injectedFailure;

    const Reply* reply = &default_;
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
        if (rule->remaining != 0 && rule->match.test(queries_.back())) {
            if (rule->remaining > 0) --rule->remaining;
            reply = &rule->reply;
            break;
        }
    }
    if (reply->recordset) {
        // Each recordset is a separate heap object, so the pointers handed out survive growth of
        // the vector.
        recordsets_.push_back(std::make_unique<FakeRecordset>(reply->rows, tracker_.get(), query));
        *recordset = recordsets_.back().get();
    }
    return fail ? tracker_->injectedFailure : reply->result;
}

}  // namespace testing_support
