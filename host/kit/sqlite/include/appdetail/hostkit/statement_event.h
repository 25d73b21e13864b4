// What a SqliteDatabase tells its statement hook: the outcome of each
// statement, as a small struct handed to the hook on the calling thread. A
// host accounts for its query from these (which statement failed, and how)
// instead of reading error texts; a trace prints them.
//
// Events come for every ExecuteQuery (ok or not), and for what fails after
// it on the statement's recordset: a MoveNext that fails or is refused in
// the middle of a walk, and a value read that fails for want of memory or
// is refused as no reader may hand it out (FindValueFault, reader_rules.h),
// or as it would pass the bound on the values handed out; and each text
// handed out (Handed), so that a host can tell a text it was given but lost
// from one the catalogue lacks. A MoveNext that steps or ends normally, and
// any other read that answers, make no event. Each event names the module's statement it belongs to, recognized
// once when the statement runs. Nothing is allocated for an event; when no
// hook is installed, none is made and no text is recognized.
#pragma once

#include <cstdint>
#include <functional>

#include "appdetail/base_types.h"
#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

enum class StatementOutcome : uint8_t {
    Ok,           // the statement ran: it stands on a row, or has none (onRow)
    Failed,       // SQLite or the kit refused it (reason), a read failed for memory
    Interrupted,  // the time limit ran out: stopped by it, or refused after it
    Busy,         // another connection's lock outlasted the busy timeout
};

enum class StatementStage : uint8_t {
    Execute,   // ExecuteQuery: compiling and the first step
    MoveNext,  // a later step of the statement's recordset
    Read,      // a value read from the recordset's current row
    Handed,    // a text handed out: GetString's first call on a column of a row (Ok)
};

struct StatementEvent {
    StatementStage stage;
    StatementOutcome outcome;
    bool onRow;                        // Execute, Ok: the recordset stands on a first row
    uint64_t number;                   // the ExecuteQuery's number on its connection, from 1;
                                       // later events of its recordset carry it too
    const wchar16* sql;                // Execute: the text as received; null for later stages
    const ModuleStatement* statement;  // the module's statement it is (RecognizeStatement);
                                       // null for any other text
    const wchar16* column;             // Read: the column; null otherwise
    HRESULT result;                    // what the call answered
    int sqliteCode;                    // SQLite's extended result code; 0 when the kit refused by itself
    const char* reason;                // why it failed, without the statement's text; "" when Ok
    uint32_t units;                    // Handed: the text's UTF-16 units, its terminator aside; 0 otherwise
};

// Called after each event; the pointers live for the call only. An exception
// it throws is swallowed.
using StatementHook = std::function<void(const StatementEvent&)>;

// The outcome SQLite's extended result code stands for (SQLITE_OK: Ok).
StatementOutcome OutcomeOfSqliteCode(int code) noexcept;

}  // namespace appdetail::hostkit
