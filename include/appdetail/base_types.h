// Base types of the component-object style every interface of appdetail uses:
// GUID, HRESULT, IUnknown, the 16-bit UTF-16 unit, the calling convention and
// the result codes. On Windows these are the system's own; elsewhere they are
// declared here with the same sizes and the same vtable shape.
//
// Every public header compiles as C99 or later and as C++11 or later, with one
// layout in every language. Compiled as C++ an interface is a struct of pure
// virtual methods; compiled as C, or as C++ with CINTERFACE defined, it is a
// struct whose one member lpVtbl points at a table of function pointers in slot
// order taking the object first (This), with one call macro per method:
//   IServiceContext_SetClientTag(context, 42)  is  context->lpVtbl->SetClientTag(context, 42)
// The call macros of the module's and the host's interfaces are always there;
// IUnknown's, the system's own on Windows, need COBJMACROS on every platform.
// Constants (interface IDs, result codes, report layout) are usable from both.
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#include <cstring>
#endif

#if defined(_WIN32)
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

// A compile-time check in either language; `name` is an identifier that says
// what holds (C99 has no static assertion, so there a negative array size
// fails the build).
#if defined(__cplusplus)
#define APPDETAIL_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define APPDETAIL_STATIC_ASSERT(condition, name) _Static_assert(condition, #name)
#else
#define APPDETAIL_STATIC_ASSERT(condition, name) typedef char appdetail_assert_##name[(condition) ? 1 : -1]
#endif

// An interface ID, complete in every translation unit that includes the
// header: no definition elsewhere, no INITGUID, nothing to link. C++17 makes
// it one inline object; C++11/14 and C give each translation unit its own
// copy. IDs are compared by value, never by address.
#if defined(__cplusplus) && defined(__cpp_inline_variables)
#define APPDETAIL_IID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr IID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#elif defined(__cplusplus)
#define APPDETAIL_IID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    constexpr IID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#else
#define APPDETAIL_IID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    static const IID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#endif

// The type ID __uuidof reads, for compilers that take it from the declaration
// (MSVC, clang-cl). mingw-w64 takes it from __CRT_UUID_DECL after the
// interface instead (interfaces.h).
#if defined(__cplusplus) && defined(_MSC_VER)
#define APPDETAIL_UUID(text) __declspec(uuid(text))
#else
#define APPDETAIL_UUID(text)
#endif

#if defined(_WIN32)
// One UTF-16 code unit. wchar_t is 16 bits on Windows.
typedef wchar_t wchar16;
#define AD_TEXT(s) L##s
#else
#if defined(__cplusplus)
typedef char16_t wchar16;
#define AD_TEXT(s) u##s
#else
// What C11's char16_t is; C99 has no UTF-16 literals, so AD_TEXT needs C11.
typedef uint16_t wchar16;
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define AD_TEXT(s) u##s
#endif
#endif

typedef int32_t HRESULT;
// The result of AddRef and Release: an unsigned 32-bit count.
typedef uint32_t ULONG;

typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
#if defined(__cplusplus)
typedef const GUID& REFIID;
#else
typedef const GUID* REFIID;
#endif

// The root of every module interface: slots 0, 1, 2.
#if defined(__cplusplus) && !defined(CINTERFACE)
struct IUnknown {
    virtual HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG APPDETAIL_CALL AddRef() = 0;
    virtual ULONG APPDETAIL_CALL Release() = 0;
};
#else
typedef struct IUnknown IUnknown;
typedef struct IUnknownVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(IUnknown* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(IUnknown* This);
    ULONG(APPDETAIL_CALL* Release)(IUnknown* This);
} IUnknownVtbl;
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};
// As with the system's IUnknown, its call macros come with COBJMACROS.
#ifdef COBJMACROS
#define IUnknown_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define IUnknown_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IUnknown_Release(This) (This)->lpVtbl->Release(This)
#endif
#endif

#if defined(__cplusplus)
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
#else
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

// {00000000-0000-0000-C000-000000000046}
APPDETAIL_IID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
#endif  // !_WIN32

// The module's own result codes.
#if defined(__cplusplus)
// A success code: the call worked and a missing-data report went to the sink.
constexpr HRESULT S_DATA_MISSING = static_cast<HRESULT>(0x02000001u);
// The host database's answer for a column holding NULL.
constexpr HRESULT E_HOSTDB_NULLVALUE = static_cast<HRESULT>(0x81040002u);
#else
#define S_DATA_MISSING ((HRESULT)0x02000001u)
#define E_HOSTDB_NULLVALUE ((HRESULT)0x81040002u)
#endif

APPDETAIL_STATIC_ASSERT(sizeof(wchar16) == 2, a_utf16_unit_is_16_bits);
APPDETAIL_STATIC_ASSERT(sizeof(HRESULT) == 4, hresult_is_a_signed_32_bit_value);
APPDETAIL_STATIC_ASSERT(sizeof(ULONG) == 4, addref_and_release_answer_32_bits);
APPDETAIL_STATIC_ASSERT(sizeof(GUID) == 16, guid_is_the_16_byte_system_layout);

#ifdef __cplusplus
namespace appdetail {

// Compares all 16 bytes of two GUIDs.
inline bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

}  // namespace appdetail
#endif
