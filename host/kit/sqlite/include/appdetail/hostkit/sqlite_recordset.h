// SqliteRecordset: IHostRecordset over one SQLite statement, made only by
// SqliteDatabase::ExecuteQuery, standing on the statement's first row (or at
// its end) when handed out.
//
// Ownership: the recordset owns its statement and one reference on its
// database, both given back when its own count reaches 0 (statement first,
// to the database's statement cache or finalized, then the database
// reference), so a recordset stays usable after every other reference on the
// database is gone. Counts are atomic, and the last Release may come on any
// thread; the other methods are for one thread at a time. The object of a
// statement the cache keeps goes back with it and serves the statement's
// next recordset, so that a query allocates nothing for its recordset.
//
// Columns are found by the name SQLite gives them in the result ("count" for
// "count(*) AS count", the table's column names for "SELECT *"), comparing
// ASCII letters without regard to case and every other unit exactly; when
// two columns share a name the first one answers.
//
// Every reader checks, in this order, and writes nothing unless it succeeds:
//   E_POINTER           column name or out address null;
//   E_HOSTKIT_NOROW     no current row (IsEOF non-zero);
//   E_HOSTKIT_NOCOLUMN  no column of that name;
//   E_HOSTDB_NULLVALUE  the value is NULL (0x81040002);
// then its own rules below, as kReaderRules declares them
// (appdetail/hostkit/reader_rules.h). The type a reader goes by is the value's storage
// class as the row was stepped to (INTEGER, REAL, TEXT, BLOB), unaffected by
// conversions an earlier read made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "appdetail/host_database.h"
#include "appdetail/hostkit/host_database_base.h"
#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/reader_rules.h"
#include "appdetail/hostkit/ref_counted_object.h"
#include "appdetail/hostkit/result_codes.h"
#include "appdetail/hostkit/sqlite_handles.h"
#include "appdetail/hostkit/text.h"

struct sqlite3_value;  // SQLite's, as sqlite3.h declares it

namespace appdetail::hostkit {

class SqliteDatabase;
// The kit's own: the connection's shared state and a prepared statement with
// what is kept with it (host/kit/sqlite/src).
class ConnectionState;
struct PreparedStatement;

class SqliteRecordset final : public RefCountedObject<SqliteRecordset, HostRecordsetBase> {
public:
    // Slot 0 and slot 1, AddRef and Release (RefCountedObject): both answer
    // the new count; the last Release closes the recordset (Close).
    // Slots 2, 3, 4, 6, 7, 8, 10, 12, 14, 16, 18: E_NOTIMPL (HostRecordsetBase).

    // Slot 5: steps to the next row.
    //   S_OK           now on the next row;
    //   S_FALSE        no further row: the recordset is at its end, where
    //                  every later call stays (the statement is never run
    //                  again);
    //   E_HOSTKIT_SQL  the step failed, or the database's time limit ran out;
    //                  the recordset is then at its end and the database's
    //                  LastError() tells why. The statement hook sees it
    //                  (StatementStage::MoveNext).
    HRESULT APPDETAIL_CALL MoveNext() noexcept override;

    // Slot 9: the value as an OLE Automation date, days since 1899-12-30
    // 00:00 as a double:
    //   REAL     taken as it stands (it is one already);
    //   INTEGER  Unix seconds: 25569 + seconds / 86400;
    //   TEXT     an ISO-8601 date or time as SQLite's julianday() reads it:
    //            YYYY-MM-DD, optionally followed by a space or T, HH:MM,
    //            HH:MM:SS or HH:MM:SS.SSS and a zone (Z or +HH:MM); or a time
    //            alone, which SQLite dates 2000-01-01. The result is
    //            julianday - 2415018.5. "now", plain numbers, anything
    //            julianday() does not read, and a day or time no calendar
    //            has, which julianday() would move to another (2023-02-29,
    //            2023-04-31, 24:00), answer E_HOSTKIT_TYPE; so does a text
    //            holding a NUL or invalid UTF-8 (FindValueFault);
    //   BLOB     E_HOSTKIT_TYPE.
    HRESULT APPDETAIL_CALL GetDate(const wchar16* column, double* value) noexcept override;

    // Slot 11: the value as text, in two calls.
    //   buffer null:  *length = units the text needs, terminator included;
    //                 S_OK. Never 0: an empty text needs 1.
    //   buffer given: *length on entry is the buffer's capacity in units.
    //                 Writes min(capacity - 1, text units) units and a
    //                 terminating zero; S_OK when the whole text fit, S_FALSE
    //                 when it was cut. *length then holds the units the whole
    //                 text needs, as the first call answered. A capacity of 0
    //                 answers E_INVALIDARG and writes nothing.
    // Any storage class reads as its text: numbers as SQLite writes them, a
    // BLOB as its bytes taken for UTF-8. A TEXT or BLOB holding a NUL or
    // bytes that are not valid UTF-8 is never handed out cut short or with
    // other characters: both calls answer E_HOSTKIT_TYPE (FindValueFault),
    // and the statement hook sees the refusal (StatementStage::Read). The
    // first call on a column of a row counts the text against the
    // database's bound on the values handed out (SetValueMemoryLimit) and
    // tells the hook (StatementStage::Handed); a text that would pass the
    // bound answers E_OUTOFMEMORY.
    // E_POINTER also for a null length address.
    HRESULT APPDETAIL_CALL GetString(const wchar16* column, wchar16* buffer, uint32_t* length) noexcept override;

    // Slot 13: a REAL as it stands, an INTEGER converted to a double. A TEXT
    // (even one that looks like a number) and a BLOB: E_HOSTKIT_TYPE, since
    // SQLite would read 'free' as 0.0.
    HRESULT APPDETAIL_CALL GetDouble(const wchar16* column, double* value) noexcept override;
    // Slot 15: as GetInt32, within the whole 64-bit range.
    HRESULT APPDETAIL_CALL GetInt64(const wchar16* column, int64_t* value) noexcept override;
    // Slot 17: an INTEGER, or a REAL holding a whole number, within
    // -2147483648..2147483647. Outside the range, and a REAL with a fraction
    // or an infinite one: E_HOSTKIT_RANGE. A TEXT (even one that looks like a
    // number) and a BLOB: E_HOSTKIT_TYPE. Numbers stored as text are a catalogue
    // fault worth seeing, and SQLite's column affinity already turns numeric
    // text into INTEGER in an INTEGER column.
    HRESULT APPDETAIL_CALL GetInt32(const wchar16* column, int32_t* value) noexcept override;
    // Slot 19: as GetInt32, within 0..4294967295.
    HRESULT APPDETAIL_CALL GetUInt32(const wchar16* column, uint32_t* value) noexcept override;
    // Slot 20: 1 when there is no current row (the statement's end was
    // reached, or a step failed), 0 on a row.
    int32_t APPDETAIL_CALL IsEOF() noexcept override;

    // Made by SqliteDatabase::ExecuteQuery alone (the arguments are the
    // kit's own types): takes over `statement`, takes a reference on
    // `database` and steps to the first row. On failure the statement is
    // given back and *out stays as it was.
    // `number` is the ExecuteQuery's, which the statement hook's events carry.
    static HRESULT Open(SqliteDatabase* database, ConnectionState* state, PreparedStatement* statement, uint64_t number,
                        SqliteRecordset** out) noexcept;

private:
    friend RefCountedObject;       // the last Release calls LastReleased
    friend class SqliteDatabase;   // sets recognized_
    friend struct SpareRecordset;  // deletes one kept with a statement
    SqliteRecordset() noexcept = default;
    ~SqliteRecordset() = default;

    // Takes over `statement` and a reference on `database` (its one
    // reference already counted).
    void Start(SqliteDatabase* database, ConnectionState* state, PreparedStatement* statement,
               uint64_t number) noexcept;
    // At the last Release: gives the statement back (this object with it,
    // when the cache may keep it) and then the database reference.
    void Close() noexcept;
    void LastReleased() noexcept { Close(); }

    // The row the recordset stands on: the storage class of each column as
    // the row was stepped to (asked of SQLite when a reader first looks),
    // the text GetString read last, and how many names readers asked for on
    // it (the statement's look-up memo answers the n-th ask of a row). The
    // result's column names and that memo stay with the compiled statement,
    // which outlives the recordset: kept for the next query of its shape,
    // they spare it asking SQLite for every name and searching them.
    class Row {
    public:
        Row() noexcept = default;
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;

        // Room for `columns` columns; false without memory.
        bool Open(size_t columns) noexcept;
        // Forgets the previous row.
        void Next() noexcept;
        // The storage class of column `index` of `statement` on this row,
        // taken with the column's value on the row's first ask (one call
        // under SQLite's mutex). Defined beside Locate, its one caller, so
        // that it is compiled into it.
        int TypeOf(sqlite3_stmt* statement, int index) noexcept;
        // The column's value, once TypeOf asked for it on this row. Numbers
        // are read from it without SQLite's mutex, as the row is this
        // recordset's alone and they need no conversion; a text's
        // conversion takes the mutex.
        sqlite3_value* ValueOf(int index) const noexcept { return values_[index]; }

        // Room for `units` units of a text the kit converts itself, kept
        // for later rows; null without memory. Taken from SQLite's heap, so
        // that the heap's bound covers it as it covered SQLite's own
        // conversions.
        wchar16* TextRoom(size_t units) noexcept;
        // Gives back a room too large to keep while the object waits with
        // its statement for the next query.
        void ShrinkTextRoom() noexcept;

        size_t asks = 0;     // names asked for on this row so far
        int textIndex = -1;  // the column of `text`; -1: none on this row
        const wchar16* text = nullptr;
        uint32_t textUnits = 0;

    private:
        static constexpr signed char kUnread = -1;    // the storage class of a column not looked at yet on this row
        static constexpr size_t kInlineColumns = 24;  // a wider result's classes go on the heap

        size_t columns_ = 0;
        signed char inline_[kInlineColumns];  // set by Open
        sqlite3_value* inlineValues_[kInlineColumns];
        std::unique_ptr<signed char[]> wide_;
        std::unique_ptr<sqlite3_value*[]> wideValues_;
        size_t wideColumns_ = 0;        // wide_'s and wideValues_'s room, kept for the next recordset of the statement
        signed char* types_ = inline_;  // inline_ or wide_
        sqlite3_value** values_ = inlineValues_;  // inlineValues_ or wideValues_
        std::unique_ptr<wchar16[], SqliteMemoryFreer> textRoom_;
        size_t textRoomUnits_ = 0;
    };

    // Steps once.
    HRESULT Step() noexcept;
    // The reader's common checks (see above), giving the column's index and
    // the value's storage class.
    HRESULT Locate(const wchar16* column, const void* out, int* index, StorageClass* type) noexcept;
    // An integer reader's value, by its rules (reader_rules.h).
    HRESULT ReadInteger(const wchar16* column, Reader reader, int64_t* value) noexcept;
    HRESULT Refuse(HRESULT code, const wchar16* column, const char* why) noexcept;
    // E_HOSTKIT_TYPE for a storage class the reader refuses.
    HRESULT RefuseClass(const wchar16* column, StorageClass type, Reader reader) noexcept;
    // A value that could not be read for want of memory: the hook sees it.
    HRESULT RefuseForMemory(const wchar16* column) noexcept;
    // A value no reader may hand out as it stands (FindValueFault):
    // E_HOSTKIT_TYPE, and the hook sees it.
    HRESULT RefuseValue(const wchar16* column, ValueFault fault) noexcept;

    SqliteDatabase* database_ = nullptr;      // one reference, given back at the last Release
    ConnectionState* state_ = nullptr;        // the database's, alive while that reference is
    PreparedStatement* statement_ = nullptr;  // owned; back to the statement cache at the last Release
    Row row_;
    uint64_t number_ = 0;                        // its ExecuteQuery's, for the statement hook
    std::optional<ModuleStatement> recognized_;  // its text's, when a hook saw it run
    bool onRow_ = false;
    bool finished_ = false;  // the end was reached or a step failed
};

}  // namespace appdetail::hostkit
