// Base types of the component-object style every interface of appdetail uses:
// GUID, HRESULT, IUnknown, the 16-bit UTF-16 unit, the calling convention and
// the result codes. On Windows these are the system's own; elsewhere they are
// declared here with the same sizes and the same vtable shape.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <unknwn.h>
#endif

// Calling convention of every interface method and of the exported factory:
// __stdcall on 32-bit Windows (object pointer first on the stack), the
// platform default elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define APPDETAIL_CALL __stdcall
#else
#define APPDETAIL_CALL
#endif

#if defined(_WIN32)
// One UTF-16 code unit. wchar_t is 16 bits on Windows.
typedef wchar_t wchar16;
#define AD_TEXT(s) L##s
#else
typedef char16_t wchar16;
#define AD_TEXT(s) u##s

typedef int32_t HRESULT;
// The result of AddRef and Release: an unsigned 32-bit count.
typedef uint32_t ULONG;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef const GUID& REFIID;

// The root of every module interface: slots 0, 1, 2.
struct IUnknown {
    virtual HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG APPDETAIL_CALL AddRef() = 0;
    virtual ULONG APPDETAIL_CALL Release() = 0;
};

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
#endif

// The module's own result codes.
// A success code: the call worked and a missing-data report went to the sink.
constexpr HRESULT S_DATA_MISSING = static_cast<HRESULT>(0x02000001u);
// The host database's answer for a column holding NULL.
constexpr HRESULT E_HOSTDB_NULLVALUE = static_cast<HRESULT>(0x81040002u);

static_assert(sizeof(wchar16) == 2, "a UTF-16 unit is 16 bits");
static_assert(sizeof(HRESULT) == 4, "HRESULT is a signed 32-bit value");
static_assert(sizeof(ULONG) == 4, "AddRef and Release answer 32 bits");
static_assert(sizeof(GUID) == 16, "GUID is the 16-byte system layout");

namespace appdetail {

// Compares all 16 bytes of two GUIDs.
inline bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

}  // namespace appdetail
