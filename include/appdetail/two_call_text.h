// Reading a text through the two-call protocol, once for every host: first
// the length (a null buffer), then the text into a buffer of that size.
// Header only, for C99 and later and C++11 and later; not included by
// appdetail.h. The host kit's C++ text reader is built on it.
//
// The two length rules differ, and each reader follows its own:
//   - the module's getters (GetName, ..., GetConfigString) answer the length
//     without the terminator and take a capacity with it;
//   - IHostRecordset::GetString answers the units needed with the terminator
//     (1: the empty text; 0: no text, which is read as the module reads it,
//     a failed read) and is handed a buffer of exactly that many.
//
// For C, one reader per text getter, into a buffer from malloc:
//   wchar16* name = NULL; uint32_t length = 0;
//   if (AppdetailReadName(record, &name, &length) == S_OK) { ...; free(name); }
// Each answers
//   S_OK           *text holds `*length` units and a terminator; free() it;
//   E_OUTOFMEMORY  no room for the text, or a length no text can have
//                  (past APPDETAIL_TEXT_MOST_UNITS), for which none is asked;
//   E_FAIL         from the first call: the record has no such value; from
//                  the second: the copy was not terminated where the length
//                  said (the text changed between the calls);
//   otherwise      the first answer that was not S_OK (S_FALSE from the
//                  copy: the text grew between the calls);
// and leaves *text and *length as they were on every answer but S_OK.
#pragma once

#include "appdetail/host_database.h"
#include "appdetail/interfaces.h"

#ifdef __cplusplus
#include <cstdint>
#include <cstdlib>
#else
#include <stdint.h>
#include <stdlib.h>
#endif

// The most units a text can have, its terminator aside: with the
// terminator it fills the largest object a 32-bit program can hold
// (2^31 - 1 bytes). A longer length answered is a fault, never followed into
// an allocation.
#define APPDETAIL_TEXT_MOST_UNITS ((uint32_t)0x3FFFFFFEu)

// One call of a module text getter on `object`.
typedef HRESULT (*AppdetailTextCall)(void* object, wchar16* buffer, uint32_t capacity, uint32_t* length);
// Room for `units` units of text (what it held before need not be kept);
// null when there is none.
typedef wchar16* (*AppdetailTextRoom)(void* owner, uint32_t units);

// Which call answered last (AppdetailReadTextWith's *last).
#define APPDETAIL_TEXT_LENGTH_CALL 0
#define APPDETAIL_TEXT_COPY_CALL 1

// The last unit of a copy starts as no terminator, so that a copy that leaves
// it unwritten is seen.
#define APPDETAIL_TEXT_UNWRITTEN ((wchar16)0xFFFF)

// The module getters' protocol, into room that `room` gives: S_OK leaves
// *length units and a terminator in the room. *last (when not null) gets the
// call that answered last.
static inline HRESULT AppdetailReadTextWith(void* object, AppdetailTextCall call, AppdetailTextRoom room, void* owner,
                                            uint32_t* length, int* last) {
    uint32_t units = 0;
    uint32_t copied;
    wchar16* buffer;
    HRESULT hr;
    if (last != 0) *last = APPDETAIL_TEXT_LENGTH_CALL;
    hr = call(object, 0, 0, &units);
    if (hr != S_OK) return hr;
    if (units > APPDETAIL_TEXT_MOST_UNITS) return E_OUTOFMEMORY;
    buffer = room(owner, units + 1);
    if (buffer == 0) return E_OUTOFMEMORY;
    buffer[units] = APPDETAIL_TEXT_UNWRITTEN;
    copied = units;
    if (last != 0) *last = APPDETAIL_TEXT_COPY_CALL;
    hr = call(object, buffer, units + 1, &copied);
    if (hr != S_OK) return hr;
    if (buffer[units] != 0) return E_FAIL;
    *length = units;
    return S_OK;
}

// IHostRecordset::GetString's protocol for `column` of the current row: S_OK
// leaves *length units and a terminator in the room. E_HOSTDB_NULLVALUE: the
// column holds NULL. E_FAIL: a size of 0 (no text), or a copy not terminated
// where the size said. E_OUTOFMEMORY: no room, or a size past
// APPDETAIL_TEXT_MOST_UNITS and its terminator.
static inline HRESULT AppdetailReadColumnTextWith(IHostRecordset* recordset, const wchar16* column,
                                                  AppdetailTextRoom room, void* owner, uint32_t* length) {
    uint32_t units = 0;
    uint32_t capacity;
    wchar16* buffer;
    HRESULT hr;
#if defined(__cplusplus) && !defined(CINTERFACE)
    hr = recordset->GetString(column, 0, &units);
#else
    hr = IHostRecordset_GetString(recordset, column, 0, &units);
#endif
    if (hr != S_OK) return hr;
    if (units == 0) return E_FAIL;  // no text: the module reads no value either
    if (units - 1 > APPDETAIL_TEXT_MOST_UNITS) return E_OUTOFMEMORY;
    buffer = room(owner, units);
    if (buffer == 0) return E_OUTOFMEMORY;
    buffer[units - 1] = APPDETAIL_TEXT_UNWRITTEN;
    capacity = units;
#if defined(__cplusplus) && !defined(CINTERFACE)
    hr = recordset->GetString(column, buffer, &capacity);
#else
    hr = IHostRecordset_GetString(recordset, column, buffer, &capacity);
#endif
    if (hr != S_OK) return hr;
    if (buffer[units - 1] != 0) return E_FAIL;
    *length = units - 1;
    return S_OK;
}

// Room from malloc: `owner` is a wchar16** whose buffer is replaced.
static inline wchar16* AppdetailMallocRoom(void* owner, uint32_t units) {
    wchar16** room = (wchar16**)owner;
    const size_t bytes = (size_t)units * sizeof(wchar16);
    free(*room);
    *room = 0;
    if (bytes / sizeof(wchar16) != units) return 0;  // more than 32-bit memory holds
    *room = (wchar16*)malloc(bytes);
    return *room;
}

// A module getter's text into a new buffer from malloc (the answers above).
static inline HRESULT AppdetailReadTextMalloc(void* object, AppdetailTextCall call, wchar16** text, uint32_t* length) {
    wchar16* room = 0;
    uint32_t units = 0;
    const HRESULT hr = AppdetailReadTextWith(object, call, AppdetailMallocRoom, &room, &units, 0);
    if (hr != S_OK) {
        free(room);
        return hr;
    }
    *text = room;
    *length = units;
    return S_OK;
}

// A column's text into a new buffer from malloc (the answers above, and
// E_HOSTDB_NULLVALUE for NULL).
static inline HRESULT AppdetailReadColumnText(IHostRecordset* recordset, const wchar16* column, wchar16** text,
                                              uint32_t* length) {
    wchar16* room = 0;
    uint32_t units = 0;
    const HRESULT hr = AppdetailReadColumnTextWith(recordset, column, AppdetailMallocRoom, &room, &units);
    if (hr != S_OK) {
        free(room);
        return hr;
    }
    *text = room;
    *length = units;
    return S_OK;
}

// One reader per module text getter: AppdetailCall<Name> is the getter as an
// AppdetailTextCall, AppdetailRead<Name> reads its text with malloc.
#if defined(__cplusplus) && !defined(CINTERFACE)
#define APPDETAIL_TEXT_GETTER_CALL(Interface, Method, object, buffer, capacity, length) \
    static_cast<Interface*>(object)->Method(buffer, capacity, length)
#else
#define APPDETAIL_TEXT_GETTER_CALL(Interface, Method, object, buffer, capacity, length) \
    Interface##_##Method((Interface*)(object), buffer, capacity, length)
#endif
#define APPDETAIL_TEXT_READER(Interface, Name)                                                                      \
    static inline HRESULT AppdetailCall##Name(void* object, wchar16* buffer, uint32_t capacity, uint32_t* length) { \
        return APPDETAIL_TEXT_GETTER_CALL(Interface, Get##Name, object, buffer, capacity, length);                  \
    }                                                                                                               \
    static inline HRESULT AppdetailRead##Name(Interface* object, wchar16** text, uint32_t* length) {                \
        return AppdetailReadTextMalloc(object, AppdetailCall##Name, text, length);                                  \
    }

APPDETAIL_TEXT_READER(IApplicationDetail, Name)
APPDETAIL_TEXT_READER(IApplicationDetail, Company)
APPDETAIL_TEXT_READER(IApplicationDetail, Version)
APPDETAIL_TEXT_READER(IApplicationDetail, IconURL)
APPDETAIL_TEXT_READER(IApplicationDetail, Description)
APPDETAIL_TEXT_READER(IApplicationDetail, PriceUnit)
APPDETAIL_TEXT_READER(IApplicationDetail, DetailURL)
APPDETAIL_TEXT_READER(IInstallPackage, Language)
APPDETAIL_TEXT_READER(IInstallPackage, PackageURL)
APPDETAIL_TEXT_READER(IInstallPackageEx, ConfigString)
