// The name and meaning of every result code a host meets from appdetail: the
// system's codes the interfaces answer, the module's own, the host database's
// E_HOSTDB_NULLVALUE and the SQLite host kit's codes. Header only, for C99 and
// later and C++11 and later; not included by appdetail.h.
//
//   C:    AppdetailFindResult(hr)->name, AppdetailDescribeResult(hr, text, size)
//   C++:  appdetail::DescribeResult(hr) == "S_DATA_MISSING (0x02000001)"
#pragma once

#include "appdetail/base_types.h"

#ifdef __cplusplus
#include <cstdio>
#include <string>
#else
#include <stdio.h>
#endif

// The SQLite host kit's codes, in the host database's facility beside
// E_HOSTDB_NULLVALUE, so that a host tells at a glance which layer answered
// (the kit names them appdetail::hostkit::E_HOSTKIT_*).
#define APPDETAIL_E_HOSTKIT_SQL ((HRESULT)0x81040101u)
#define APPDETAIL_E_HOSTKIT_NOROW ((HRESULT)0x81040102u)
#define APPDETAIL_E_HOSTKIT_NOCOLUMN ((HRESULT)0x81040103u)
#define APPDETAIL_E_HOSTKIT_TYPE ((HRESULT)0x81040104u)
#define APPDETAIL_E_HOSTKIT_RANGE ((HRESULT)0x81040105u)
#define APPDETAIL_E_HOSTKIT_OPEN ((HRESULT)0x81040106u)

typedef struct AppdetailResult {
    HRESULT code;
    const char* name;     // "S_DATA_MISSING"
    const char* meaning;  // one sentence
} AppdetailResult;

// Room for every text AppdetailDescribeResult writes, terminator included.
#define APPDETAIL_RESULT_TEXT_SIZE 48

// Every described code, in order; *count gets their number.
static inline const AppdetailResult* AppdetailResults(size_t* count) {
    static const AppdetailResult kResults[] = {
        {S_OK, "S_OK", "the call worked"},
        {S_FALSE, "S_FALSE", "the call worked without a result: no item left, or a text that does not fit the buffer"},
        {S_DATA_MISSING, "S_DATA_MISSING", "the query worked and a missing-data report went to the sink"},
        {E_NOTIMPL, "E_NOTIMPL", "the method is not implemented (a reserved slot)"},
        {E_NOINTERFACE, "E_NOINTERFACE", "the object does not answer the interface asked for"},
        {E_POINTER, "E_POINTER", "a null address where a value was to be stored or read"},
        {E_FAIL, "E_FAIL", "the call failed: a value never set, no database held, or a collection not made"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY", "an allocation failed"},
        {E_INVALIDARG, "E_INVALIDARG", "an argument outside what the call accepts"},
        {E_HOSTDB_NULLVALUE, "E_HOSTDB_NULLVALUE", "the host database's column holds NULL"},
        {APPDETAIL_E_HOSTKIT_SQL, "E_HOSTKIT_SQL",
         "the host kit: a statement did not compile, held no statement or more than one, or a step failed"},
        {APPDETAIL_E_HOSTKIT_NOROW, "E_HOSTKIT_NOROW",
         "the host kit: a reader was called while the recordset stands on no row"},
        {APPDETAIL_E_HOSTKIT_NOCOLUMN, "E_HOSTKIT_NOCOLUMN", "the host kit: no result column has the name asked for"},
        {APPDETAIL_E_HOSTKIT_TYPE, "E_HOSTKIT_TYPE",
         "the host kit: the value's type cannot be read by that reader (text for GetInt32, a BLOB for GetDate, a text "
         "that is not a date)"},
        {APPDETAIL_E_HOSTKIT_RANGE, "E_HOSTKIT_RANGE", "the host kit: an integer outside the reader's range"},
        {APPDETAIL_E_HOSTKIT_OPEN, "E_HOSTKIT_OPEN",
         "the host kit: a catalogue could not be opened or built (missing, unreadable, not an SQLite database, or its "
         "script failed)"},
    };
    *count = sizeof(kResults) / sizeof(kResults[0]);
    return kResults;
}

// The description of `code`; null for a code not described here.
static inline const AppdetailResult* AppdetailFindResult(HRESULT code) {
    size_t count = 0;
    const AppdetailResult* results = AppdetailResults(&count);
    size_t i;
    for (i = 0; i < count; ++i)
        if (results[i].code == code) return &results[i];
    return 0;
}

// "S_DATA_MISSING"; "unknown" for a code not described.
static inline const char* AppdetailResultName(HRESULT code) {
    const AppdetailResult* found = AppdetailFindResult(code);
    return found != 0 ? found->name : "unknown";
}

// Writes "0x02000001" (eight upper-case hex digits) into `text`, which holds
// APPDETAIL_RESULT_HEX_SIZE bytes; answers `text`.
#define APPDETAIL_RESULT_HEX_SIZE 11
static inline char* AppdetailResultHex(HRESULT code, char* text) {
    snprintf(text, APPDETAIL_RESULT_HEX_SIZE, "0x%08lX", (unsigned long)(uint32_t)code);
    return text;
}

// Writes "S_DATA_MISSING (0x02000001)" ("unknown (0x12345678)" for a code not
// described) into `text`, cut to `capacity` bytes with the terminator;
// answers `text`. APPDETAIL_RESULT_TEXT_SIZE bytes hold every such text.
static inline char* AppdetailDescribeResult(HRESULT code, char* text, size_t capacity) {
    char hex[APPDETAIL_RESULT_HEX_SIZE];
    if (capacity > 0) snprintf(text, capacity, "%s (%s)", AppdetailResultName(code), AppdetailResultHex(code, hex));
    return text;
}

#ifdef __cplusplus
namespace appdetail {

// "S_DATA_MISSING"; "unknown" for a code not described.
inline const char* ResultName(HRESULT code) noexcept {
    return AppdetailResultName(code);
}

// "0x02000001".
inline std::string ResultHex(HRESULT code) {
    char text[APPDETAIL_RESULT_HEX_SIZE];
    return AppdetailResultHex(code, text);
}

// "S_DATA_MISSING (0x02000001)".
inline std::string DescribeResult(HRESULT code) {
    char text[APPDETAIL_RESULT_TEXT_SIZE];
    return AppdetailDescribeResult(code, text, sizeof text);
}

}  // namespace appdetail
#endif
