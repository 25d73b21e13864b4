/*
 * Stands between the module and the database kit, passing calls through and recording what ran and
 * what failed. ExecuteQuery files each statement and wraps the kit's recordset in a
 * WatchedRecordset that remembers the statement's index, so later steps and failures land on the
 * right entry. Each wrapper holds a reference on the database, which therefore outlives it. One
 * mutex guards the two lists; the counters are atomics.
 */
#include "watched_database.h"

#include <cstdint>
#include <cstdio>

#include "appdetail/hostkit/text.h"

namespace reliability {
namespace {

// Reading a NULL column answers E_HOSTDB_NULLVALUE, an ordinary answer that must not count as a
// failure and so excuse lost data in the classifier.
bool IsFailure(HRESULT result) {
    return result < 0 && result != E_HOSTDB_NULLVALUE;
}

// Passes every call to the kit's recordset, noting its failures.
class WatchedRecordset final : public appdetail::hostkit::HostRecordsetBase {
public:
    WatchedRecordset(WatchedDatabase* database, IHostRecordset* kit, size_t statement) noexcept
        : database_(database), kit_(kit), statement_(statement) {
        database_->AddRef();
    }

    ULONG APPDETAIL_CALL AddRef() noexcept override { return refs_.Increment(); }
    // The order matters: NoteClosed needs the database alive, and the database's Release may drop
    // its final reference and destroy it. left is a local, as no member may be read after delete
    // this.
    ULONG APPDETAIL_CALL Release() noexcept override {
        const uint32_t left = refs_.Decrement();
        if (left == 0) {
            kit_->Release();
            database_->NoteClosed();
            database_->Release();
            delete this;
        }
        return left;
    }
    HRESULT APPDETAIL_CALL MoveNext() noexcept override {
        // Counted before the call, so a step that fails or reaches the end counts too: two rows
        // read to the end give 3 steps, the first from ExecuteQuery.
        database_->NoteStep(statement_);
        return Note("MoveNext", kit_->MoveNext());
    }
    HRESULT APPDETAIL_CALL GetDate(const wchar16* column, double* value) noexcept override {
        return Note("GetDate", kit_->GetDate(column, value));
    }
    HRESULT APPDETAIL_CALL GetString(const wchar16* column, wchar16* buffer, uint32_t* length) noexcept override {
        return Note("GetString", kit_->GetString(column, buffer, length));
    }
    HRESULT APPDETAIL_CALL GetDouble(const wchar16* column, double* value) noexcept override {
        return Note("GetDouble", kit_->GetDouble(column, value));
    }
    HRESULT APPDETAIL_CALL GetInt64(const wchar16* column, int64_t* value) noexcept override {
        return Note("GetInt64", kit_->GetInt64(column, value));
    }
    HRESULT APPDETAIL_CALL GetInt32(const wchar16* column, int32_t* value) noexcept override {
        return Note("GetInt32", kit_->GetInt32(column, value));
    }
    HRESULT APPDETAIL_CALL GetUInt32(const wchar16* column, uint32_t* value) noexcept override {
        return Note("GetUInt32", kit_->GetUInt32(column, value));
    }
    int32_t APPDETAIL_CALL IsEOF() noexcept override { return kit_->IsEOF(); }

private:
    ~WatchedRecordset() = default;
    HRESULT Note(const char* call, HRESULT result) noexcept {
        if (IsFailure(result)) database_->NoteFailure(call, result, statement_);
        return result;
    }

    appdetail::hostkit::RefCount refs_;
    WatchedDatabase* database_;
    IHostRecordset* kit_;
    size_t statement_;
};

}  // namespace

WatchedDatabase::WatchedDatabase(appdetail::hostkit::SqliteDatabase* kit) noexcept : kit_(kit) {}

WatchedDatabase::~WatchedDatabase() {
    kit_->Release();
}

ULONG APPDETAIL_CALL WatchedDatabase::AddRef() noexcept {
    return refs_.Increment();
}

ULONG APPDETAIL_CALL WatchedDatabase::Release() noexcept {
    const uint32_t left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
}

HRESULT APPDETAIL_CALL WatchedDatabase::ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) noexcept {
    if (recordset == nullptr) return E_POINTER;
    // SIZE_MAX lies beyond the list, so if recording throws, later notes for this statement fail
    // their bounds check and leave the list alone. The exception is caught because one leaving a
    // noexcept function would end the program.
    size_t statement = SIZE_MAX;
    try {
        std::lock_guard<std::mutex> hold(lock_);
        statements_.push_back({sql != nullptr ? appdetail::hostkit::ToUtf8(sql) : std::string(), 1, false});
        statement = statements_.size() - 1;
    } catch (...) {
        // Without memory the statement goes unrecorded.
    }
    IHostRecordset* made = nullptr;
    const HRESULT result = kit_->ExecuteQuery(sql, &made);
    if (IsFailure(result)) NoteFailure("ExecuteQuery", result, statement);
    if (made == nullptr) return result;
    WatchedRecordset* watched = new (std::nothrow) WatchedRecordset(this, made, statement);
    if (watched == nullptr) {
        // Without a wrapper nothing else would release the kit's recordset. The failure is counted
        // like one of the kit's, so the rows lost with it are excused.
        made->Release();
        NoteFailure("ExecuteQuery (no memory for the watch)", E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
    const int now = ++open_;
    // Raises the high-water mark without a lock. A failed exchange reloads most: if now is 2 and
    // another thread has just stored 3, the loop ends and 3 stays.
    for (int most = mostOpen_.load(); now > most && !mostOpen_.compare_exchange_weak(most, now);) {
    }
    *recordset = watched;
    return result;
}

void WatchedDatabase::NoteFailure(const char* call, HRESULT result, size_t statement) noexcept {
    ++failureCount_;
    {
        // This block ends before the lock below is taken: the mutex is not recursive, and locking
        // it again while held would deadlock.
        std::lock_guard<std::mutex> hold(lock_);
        if (statement < statements_.size()) statements_[statement].failed = true;
    }
    try {
        char code[16];
        std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(result));
        std::lock_guard<std::mutex> hold(lock_);
        failures_.push_back(std::string(call) + " " + code + ": " + kit_->LastError());
    } catch (...) {
        // Without memory the text is lost; the count is what the loops judge by.
    }
}

void WatchedDatabase::NoteStep(size_t statement) noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    if (statement < statements_.size()) ++statements_[statement].steps;
}

std::vector<StatementRun> WatchedDatabase::Statements() const {
    std::lock_guard<std::mutex> hold(lock_);
    return statements_;
}

std::vector<std::string> WatchedDatabase::Failures() const {
    std::lock_guard<std::mutex> hold(lock_);
    return failures_;
}

}  // namespace reliability
