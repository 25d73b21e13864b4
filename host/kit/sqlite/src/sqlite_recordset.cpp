#include "appdetail/hostkit/sqlite_recordset.h"

#include <sqlite3.h>

#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "appdetail/hostkit/reader_rules.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "connection_state.h"
#include "date_conversion.h"
#include "statement_cache/prepared_statement.h"
#include "statement_cache/statement_cache.h"

namespace appdetail::hostkit {
namespace {

// The value as `reader` reads it as a text: its fault (FindValueFault) and,
// when it has none, its UTF-16 text and length in units; false for want of
// memory. A TEXT's or BLOB's stored bytes are read under the connection's
// mutex, taken once, as SQLite's column readers run (reading a UTF-16
// database's text as UTF-8 converts it from the connection's memory), then
// judged and converted in one pass into room(units): the units SQLite's own
// UTF-16 reader gives, without its allocation per value. Numbers are
// written by SQLite. SQLite answers null for an empty BLOB as well as when
// it runs out of memory; only the latter fails. A read that fails is taken
// again through the column readers, which leave the connection's error
// state as SQLite's readers leave it.
template <class Room>
bool ReadText(sqlite3_stmt* statement, int index, sqlite3_value* value, StorageClass type, Reader reader, Room room,
              ValueFault* fault, const wchar16** text, uint32_t* units) {
    static const wchar16 kEmpty[1] = {0};
    *fault = ValueFault::None;
    sqlite3_mutex* const mutex = sqlite3_db_mutex(sqlite3_db_handle(statement));
    if (type == StorageClass::Text || type == StorageClass::Blob) {
        sqlite3_mutex_enter(mutex);
        const void* bytes = type == StorageClass::Text ? static_cast<const void*>(sqlite3_value_text(value))
                                                       : sqlite3_value_blob(value);
        int size = sqlite3_value_bytes(value);
        sqlite3_mutex_leave(mutex);
        if (bytes == nullptr && size > 0) {
            bytes = type == StorageClass::Text ? static_cast<const void*>(sqlite3_column_text(statement, index))
                                               : sqlite3_column_blob(statement, index);
            if (bytes == nullptr) return false;
            size = sqlite3_column_bytes(statement, index);
        }
        const size_t stored = bytes == nullptr ? 0 : static_cast<size_t>(size);
        if (stored == 0) {
            *text = kEmpty;
            *units = 0;
            return true;
        }
        wchar16* const out = room(stored);
        if (out == nullptr) return false;
        size_t written = 0;
        *fault = FindValueFaultAsUtf16(reader, type, static_cast<const char*>(bytes), stored, out, &written);
        *text = out;
        // At most one unit per byte, and SQLite caps a value below 2^31
        // bytes: the count always fits 32 bits.
        *units = static_cast<uint32_t>(written);
        return true;
    }
    sqlite3_mutex_enter(mutex);
    const void* read = sqlite3_value_text16(value);
    const int bytes = read != nullptr ? sqlite3_value_bytes16(value) : 0;
    sqlite3_mutex_leave(mutex);
    if (read == nullptr) {
        read = sqlite3_column_text16(statement, index);
        if (read == nullptr) {
            if (sqlite3_errcode(sqlite3_db_handle(statement)) == SQLITE_NOMEM) return false;
            read = kEmpty;
        }
        *text = static_cast<const wchar16*>(read);
        *units = static_cast<uint32_t>(sqlite3_column_bytes16(statement, index)) / sizeof(wchar16);
        return true;
    }
    *text = static_cast<const wchar16*>(read);
    *units = static_cast<uint32_t>(bytes) / sizeof(wchar16);
    return true;
}

}  // namespace

void SpareRecordset::operator()(SqliteRecordset* recordset) const noexcept {
    delete recordset;
}

void SqliteRecordset::Start(SqliteDatabase* database, ConnectionState* state, PreparedStatement* statement,
                            uint64_t number) noexcept {
    database_ = database;
    state_ = state;
    statement_ = statement;
    number_ = number;
    recognized_.reset();
    onRow_ = false;
    finished_ = false;
    database_->AddRef();
}

void SqliteRecordset::Close() noexcept {
    SqliteDatabase* const database = database_;
    ConnectionState* const state = state_;
    PreparedStatement* const statement = statement_;
    row_.ShrinkTextRoom();
    // Kept with a statement of the cache's, which deletes it with the
    // statement should it not be kept after all; any other goes now.
    if (statement->origin != nullptr && !statement->spare) {
        statement_ = nullptr;
        database_ = nullptr;
        statement->spare.reset(this);
    } else {
        delete this;
    }
    // The statement goes before the database reference: the connection may
    // close with that reference, and must have no statement left by then.
    state->cache().Return(statement);
    database->Release();
}

HRESULT SqliteRecordset::Open(SqliteDatabase* database, ConnectionState* state, PreparedStatement* statement,
                              uint64_t number, SqliteRecordset** out) noexcept {
    // A kept object's count is 0; a new one's starts at 1.
    SqliteRecordset* made = statement->spare.release();
    if (made != nullptr) {
        [[maybe_unused]] const uint32_t count = made->AddRef();
        assert(count == 1 && "a recordset kept with its statement held a reference");
    } else {
        made = new (std::nothrow) SqliteRecordset;
    }
    if (made == nullptr) {
        state->cache().Return(statement);
        state->SetError("no memory for a recordset");
        return E_OUTOFMEMORY;
    }
    made->Start(database, state, statement, number);
    // Named after the first step: a step that recompiles the statement (the
    // schema changed) may change its columns; later steps never do.
    HRESULT hr = made->Step();
    if (hr >= 0 && !(statement->NameColumns() && made->row_.Open(statement->names.size()))) {
        state->SetError("no memory for a recordset");
        hr = E_OUTOFMEMORY;
    }
    if (hr < 0) {
        made->Release();
        return hr;
    }
    *out = made;
    return S_OK;
}

HRESULT SqliteRecordset::Step() noexcept {
    // After its end a statement would start over on the next step; the
    // recordset stays at its end instead.
    if (finished_) return S_FALSE;
    sqlite3_stmt* raw = statement_->statement.get();
    int code = sqlite3_step(raw);
    onRow_ = code == SQLITE_ROW;
    if (onRow_) {
        row_.Next();
        return S_OK;
    }
    finished_ = true;
    if (code == SQLITE_DONE) return S_FALSE;
    // A cached statement's own text holds ?1, ?2...; the error names the
    // query with its literals filled back in.
    char* expanded = sqlite3_bind_parameter_count(raw) > 0 ? sqlite3_expanded_sql(raw) : nullptr;
    const char* sql = expanded != nullptr ? expanded : sqlite3_sql(raw);
    state_->SetSqliteError("fails to step", sql != nullptr ? sql : "");
    sqlite3_free(expanded);
    return E_HOSTKIT_SQL;
}

HRESULT APPDETAIL_CALL SqliteRecordset::MoveNext() noexcept {
    HRESULT hr;
    if (!finished_ && state_->Stopped()) {
        // A statement too short for the progress handler to see the clock
        // would run on: it stops here instead.
        finished_ = true;
        onRow_ = false;
        state_->SetStopError("the next row", nullptr);
        hr = E_HOSTKIT_SQL;
    } else {
        hr = Step();
    }
    // A walk cut short is the one outcome of a later step a host cannot
    // tell from the rows' end by itself.
    if (hr < 0 && state_->hooked())
        state_->Notify(StatementStage::MoveNext, number_, recognized_ ? &*recognized_ : nullptr, nullptr, nullptr, hr,
                       false);
    return hr;
}

int32_t APPDETAIL_CALL SqliteRecordset::IsEOF() noexcept {
    return onRow_ ? 0 : 1;
}

HRESULT SqliteRecordset::Refuse(HRESULT code, const wchar16* column, const char* why) noexcept {
    try {
        state_->SetError(("column '" + ToUtf8(column) + "': " + why).c_str());
    } catch (...) {
    }
    return code;
}

HRESULT SqliteRecordset::RefuseClass(const wchar16* column, StorageClass type, Reader reader) noexcept {
    try {
        const std::string why =
            std::string("a ") + StorageClassName(type) + " where " + RulesOf(reader).reads + " is read";
        return Refuse(E_HOSTKIT_TYPE, column, why.c_str());
    } catch (...) {
        return E_HOSTKIT_TYPE;
    }
}

HRESULT SqliteRecordset::RefuseForMemory(const wchar16* column) noexcept {
    try {
        state_->SetScriptError(("column '" + ToUtf8(column) + "': no memory for the text").c_str(), SQLITE_NOMEM);
    } catch (...) {
        state_->SetScriptError(nullptr, SQLITE_NOMEM);
    }
    const HRESULT hr = E_OUTOFMEMORY;
    if (state_->hooked())
        state_->Notify(StatementStage::Read, number_, recognized_ ? &*recognized_ : nullptr, nullptr, column, hr,
                       false);
    return hr;
}

HRESULT SqliteRecordset::RefuseValue(const wchar16* column, ValueFault fault) noexcept {
    const HRESULT hr = Refuse(E_HOSTKIT_TYPE, column, ValueFaultReason(fault));
    if (state_->hooked())
        state_->Notify(StatementStage::Read, number_, recognized_ ? &*recognized_ : nullptr, nullptr, column, hr,
                       false);
    return hr;
}

inline int SqliteRecordset::Row::TypeOf(sqlite3_stmt* statement, int index) noexcept {
    signed char& type = types_[index];
    // Asked before any reader converts the value, so it is the class the
    // row was stepped to.
    if (type == kUnread) {
        values_[index] = sqlite3_column_value(statement, index);
        type = static_cast<signed char>(sqlite3_value_type(values_[index]));
    }
    return type;
}

[[gnu::always_inline]] inline HRESULT SqliteRecordset::Locate(const wchar16* column, const void* out, int* index,
                                                              StorageClass* type) noexcept {
    if (column == nullptr || out == nullptr) return E_POINTER;
    if (!onRow_) return Refuse(E_HOSTKIT_NOROW, column, "the recordset stands on no row");
    const int found = statement_->Find(column, row_.asks++);
    if (found < 0) return Refuse(E_HOSTKIT_NOCOLUMN, column, "no result column has this name");
    *index = found;
    switch (row_.TypeOf(statement_->statement.get(), found)) {
        case SQLITE_INTEGER: *type = StorageClass::Integer; return S_OK;
        case SQLITE_FLOAT: *type = StorageClass::Real; return S_OK;
        case SQLITE_TEXT: *type = StorageClass::Text; return S_OK;
        case SQLITE_BLOB: *type = StorageClass::Blob; return S_OK;
        default: return E_HOSTDB_NULLVALUE;
    }
}

HRESULT SqliteRecordset::ReadInteger(const wchar16* column, Reader reader, int64_t* value) noexcept {
    int index = 0;
    StorageClass type = StorageClass::Blob;  // set by Locate when it answers S_OK
    HRESULT hr = Locate(column, value, &index, &type);
    if (hr != S_OK) return hr;
    const ReaderRules& rules = RulesOf(reader);
    int64_t number = 0;
    switch (rules.For(type)) {
        case ReadRule::Integer: number = sqlite3_value_int64(row_.ValueOf(index)); break;
        case ReadRule::WholeReal: {
            double real = sqlite3_value_double(row_.ValueOf(index));
            if (!std::isfinite(real)) return Refuse(E_HOSTKIT_RANGE, column, "a REAL that is not finite");
            if (real != std::floor(real)) return Refuse(E_HOSTKIT_RANGE, column, "a REAL that is no whole number");
            // least and most + 1 are exact doubles (most + 1 rounds to 2^63 for
            // int64): comparing before converting keeps the conversion defined.
            if (!(real >= static_cast<double>(rules.least) && real < static_cast<double>(rules.most) + 1.0))
                return Refuse(E_HOSTKIT_RANGE, column, "outside the reader's range");
            number = static_cast<int64_t>(real);
            break;
        }
        default: return RefuseClass(column, type, reader);
    }
    if (number < rules.least || number > rules.most)
        return Refuse(E_HOSTKIT_RANGE, column, "outside the reader's range");
    *value = number;
    return S_OK;
}

HRESULT APPDETAIL_CALL SqliteRecordset::GetInt32(const wchar16* column, int32_t* value) noexcept {
    if (value == nullptr) return E_POINTER;
    int64_t number = 0;
    HRESULT hr = ReadInteger(column, Reader::GetInt32, &number);
    if (hr == S_OK) *value = static_cast<int32_t>(number);
    return hr;
}

HRESULT APPDETAIL_CALL SqliteRecordset::GetUInt32(const wchar16* column, uint32_t* value) noexcept {
    if (value == nullptr) return E_POINTER;
    int64_t number = 0;
    HRESULT hr = ReadInteger(column, Reader::GetUInt32, &number);
    if (hr == S_OK) *value = static_cast<uint32_t>(number);
    return hr;
}

HRESULT APPDETAIL_CALL SqliteRecordset::GetInt64(const wchar16* column, int64_t* value) noexcept {
    if (value == nullptr) return E_POINTER;
    int64_t number = 0;
    HRESULT hr = ReadInteger(column, Reader::GetInt64, &number);
    if (hr == S_OK) std::memcpy(value, &number, sizeof number);
    return hr;
}

HRESULT APPDETAIL_CALL SqliteRecordset::GetDouble(const wchar16* column, double* value) noexcept {
    int index = 0;
    StorageClass type = StorageClass::Blob;  // set by Locate when it answers S_OK
    HRESULT hr = Locate(column, value, &index, &type);
    if (hr != S_OK) return hr;
    // A TEXT is refused: SQLite would read 'free' as 0.0, a price of
    // nothing, where the catalogue holds no number at all.
    switch (RulesOf(Reader::GetDouble).For(type)) {
        case ReadRule::Real:
        case ReadRule::IntegerToReal: {
            const double number = sqlite3_value_double(row_.ValueOf(index));
            std::memcpy(value, &number, sizeof number);
            return S_OK;
        }
        default: return RefuseClass(column, type, Reader::GetDouble);
    }
}

HRESULT APPDETAIL_CALL SqliteRecordset::GetDate(const wchar16* column, double* value) noexcept {
    int index = 0;
    StorageClass type = StorageClass::Blob;  // set by Locate when it answers S_OK
    HRESULT hr = Locate(column, value, &index, &type);
    if (hr != S_OK) return hr;
    sqlite3_stmt* raw = statement_->statement.get();
    double date = 0;
    switch (RulesOf(Reader::GetDate).For(type)) {
        case ReadRule::Real: date = sqlite3_value_double(row_.ValueOf(index)); break;
        case ReadRule::UnixSeconds: date = OleDateFromUnixSeconds(sqlite3_value_int64(row_.ValueOf(index))); break;
        case ReadRule::IsoDate: {
            // The date's units go to a room of its own, as the row's holds
            // the text GetString may be between its two calls on; a date
            // text is short, any other goes on the heap for this call.
            wchar16 shortRoom[64];
            std::unique_ptr<wchar16[]> longRoom;
            const auto room = [&](size_t needed) -> wchar16* {
                if (needed <= std::size(shortRoom)) return shortRoom;
                longRoom.reset(new (std::nothrow) wchar16[needed]);
                return longRoom.get();
            };
            ValueFault fault = ValueFault::None;
            const wchar16* text = nullptr;
            uint32_t units = 0;
            if (!ReadText(raw, index, row_.ValueOf(index), type, Reader::GetDate, room, &fault, &text, &units))
                return RefuseForMemory(column);
            if (fault != ValueFault::None) return RefuseValue(column, fault);
            double julianDay = 0;
            if (!HasIsoDateShape(text, units) || !state_->JulianDay(text, units, &julianDay))
                return Refuse(E_HOSTKIT_TYPE, column, "a TEXT that is no ISO-8601 date");
            date = OleDateFromJulianDay(julianDay);
            break;
        }
        default: return RefuseClass(column, type, Reader::GetDate);
    }
    std::memcpy(value, &date, sizeof date);
    return S_OK;
}

HRESULT APPDETAIL_CALL SqliteRecordset::GetString(const wchar16* column, wchar16* buffer, uint32_t* length) noexcept {
    // Every storage class reads as its text (kReaderRules); a BLOB's bytes
    // are taken for UTF-8.
    int index = 0;
    StorageClass type = StorageClass::Blob;  // set by Locate when it answers S_OK
    HRESULT hr = Locate(column, length, &index, &type);
    if (hr != S_OK) return hr;
    // The size query and the read that follows it ask for one text, kept
    // until the next step or GetString's read of another column: a TEXT or
    // BLOB in the row's room, a number as SQLite wrote it, whose pointer no
    // other reader spoils (GetDate converts nothing of a number, and a date
    // text goes to a room of its own).
    if (row_.textIndex != index) {
        ValueFault fault = ValueFault::None;
        const auto room = [this](size_t needed) { return row_.TextRoom(needed); };
        if (!ReadText(statement_->statement.get(), index, row_.ValueOf(index), type, Reader::GetString, room, &fault,
                      &row_.text, &row_.textUnits))
            return RefuseForMemory(column);
        if (fault != ValueFault::None) return RefuseValue(column, fault);
        // What the caller will hold once it has made room for the text: the
        // first call on a column of a row counts it, and tells the hook.
        if (!state_->Charge((uint64_t{row_.textUnits} + 1) * sizeof(wchar16))) {
            state_->SetValueMemoryError(column);
            if (state_->hooked())
                state_->Notify(StatementStage::Read, number_, recognized_ ? &*recognized_ : nullptr, nullptr, column,
                               E_OUTOFMEMORY, false);
            return E_OUTOFMEMORY;
        }
        row_.textIndex = index;
        if (state_->hooked())
            state_->Notify(StatementStage::Handed, number_, recognized_ ? &*recognized_ : nullptr, nullptr, column,
                           S_OK, false, row_.textUnits);
    }
    const wchar16* text = row_.text;
    const uint32_t units = row_.textUnits;
    uint32_t needed = units + 1;
    if (buffer == nullptr) {
        *length = needed;
        return S_OK;
    }
    uint32_t capacity = *length;
    if (capacity == 0) return Refuse(E_INVALIDARG, column, "a buffer of capacity 0");
    uint32_t copied = units < capacity ? units : capacity - 1;
    std::memcpy(buffer, text, copied * sizeof(wchar16));
    buffer[copied] = 0;
    *length = needed;
    return copied == units ? S_OK : S_FALSE;
}

}  // namespace appdetail::hostkit
