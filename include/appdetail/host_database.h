// The host's catalogue database as the module calls it. Both interfaces belong
// to the host; the module calls only the slots named here. Neither is based on
// IUnknown: the database's slots 0 and 1 are AddRef and Release. Slots the
// module never calls are declared as reserved placeholders so that every
// position holds; a host answers them as it likes (the SQLite host kit answers
// E_NOTIMPL).
//
// Texts are NUL-terminated UTF-16; results are signed 32-bit codes, negative on
// failure.
#pragma once

#include "appdetail/base_types.h"

#if defined(__cplusplus) && !defined(CINTERFACE)
struct IHostRecordset;

struct IHostDatabase {
    // Slot 0: one more reference.
    virtual ULONG APPDETAIL_CALL AddRef() = 0;
    // Slot 1: gives one reference back; the last one closes the connection.
    virtual ULONG APPDETAIL_CALL Release() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved2() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved3() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved4() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved5() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved6() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved7() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved8() = 0;
    // Slot 9: runs one statement. *recordset must be null on entry; a recordset
    // stored there holds one reference that belongs to the caller, even when the
    // result is negative. A query may run while an earlier recordset is open.
    virtual HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) = 0;
};

// A result set standing on its first row (if any) when handed out.
struct IHostRecordset {
    virtual ULONG APPDETAIL_CALL AddRef() = 0;   // slot 0, never called by the module
    virtual ULONG APPDETAIL_CALL Release() = 0;  // slot 1
    virtual HRESULT APPDETAIL_CALL Reserved2() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved3() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved4() = 0;
    // Slot 5: steps to the next row.
    virtual HRESULT APPDETAIL_CALL MoveNext() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved6() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved7() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved8() = 0;
    // Slot 9: a date as 8 bytes typed as double; stored on a non-negative result.
    virtual HRESULT APPDETAIL_CALL GetDate(const wchar16* column, double* value) = 0;
    virtual HRESULT APPDETAIL_CALL Reserved10() = 0;
    // Slot 11: two-call text read. With a null buffer, stores in *length the
    // units the text needs, terminator included (0: no text). With a buffer of
    // *length units, writes the text terminated. NULL answers E_HOSTDB_NULLVALUE.
    virtual HRESULT APPDETAIL_CALL GetString(const wchar16* column, wchar16* buffer, uint32_t* length) = 0;
    virtual HRESULT APPDETAIL_CALL Reserved12() = 0;
    virtual HRESULT APPDETAIL_CALL GetDouble(const wchar16* column, double* value) = 0;  // slot 13
    virtual HRESULT APPDETAIL_CALL Reserved14() = 0;
    virtual HRESULT APPDETAIL_CALL GetInt64(const wchar16* column, int64_t* value) = 0;  // slot 15
    virtual HRESULT APPDETAIL_CALL Reserved16() = 0;
    virtual HRESULT APPDETAIL_CALL GetInt32(const wchar16* column, int32_t* value) = 0;  // slot 17
    virtual HRESULT APPDETAIL_CALL Reserved18() = 0;
    virtual HRESULT APPDETAIL_CALL GetUInt32(const wchar16* column, uint32_t* value) = 0;  // slot 19
    // Slot 20: non-zero when there is no current row.
    virtual int32_t APPDETAIL_CALL IsEOF() = 0;
};
#else
typedef struct IHostDatabase IHostDatabase;
typedef struct IHostRecordset IHostRecordset;

typedef struct IHostDatabaseVtbl {
    ULONG(APPDETAIL_CALL* AddRef)(IHostDatabase* This);   // slot 0
    ULONG(APPDETAIL_CALL* Release)(IHostDatabase* This);  // slot 1
    HRESULT(APPDETAIL_CALL* Reserved2)(IHostDatabase* This);
    HRESULT(APPDETAIL_CALL* Reserved3)(IHostDatabase* This);
    HRESULT(APPDETAIL_CALL* Reserved4)(IHostDatabase* This);
    HRESULT(APPDETAIL_CALL* Reserved5)(IHostDatabase* This);
    HRESULT(APPDETAIL_CALL* Reserved6)(IHostDatabase* This);
    HRESULT(APPDETAIL_CALL* Reserved7)(IHostDatabase* This);
    HRESULT(APPDETAIL_CALL* Reserved8)(IHostDatabase* This);
    HRESULT(APPDETAIL_CALL* ExecuteQuery)(IHostDatabase* This, const wchar16* sql, IHostRecordset** recordset);  // 9
} IHostDatabaseVtbl;
struct IHostDatabase {
    const IHostDatabaseVtbl* lpVtbl;
};

typedef struct IHostRecordsetVtbl {
    ULONG(APPDETAIL_CALL* AddRef)(IHostRecordset* This);   // slot 0
    ULONG(APPDETAIL_CALL* Release)(IHostRecordset* This);  // slot 1
    HRESULT(APPDETAIL_CALL* Reserved2)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* Reserved3)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* Reserved4)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* MoveNext)(IHostRecordset* This);  // slot 5
    HRESULT(APPDETAIL_CALL* Reserved6)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* Reserved7)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* Reserved8)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* GetDate)(IHostRecordset* This, const wchar16* column, double* value);  // slot 9
    HRESULT(APPDETAIL_CALL* Reserved10)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* GetString)
    (IHostRecordset* This, const wchar16* column, wchar16* buffer,
     uint32_t* length);  // slot 11
    HRESULT(APPDETAIL_CALL* Reserved12)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* GetDouble)(IHostRecordset* This, const wchar16* column, double* value);  // slot 13
    HRESULT(APPDETAIL_CALL* Reserved14)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* GetInt64)(IHostRecordset* This, const wchar16* column, int64_t* value);  // slot 15
    HRESULT(APPDETAIL_CALL* Reserved16)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* GetInt32)(IHostRecordset* This, const wchar16* column, int32_t* value);  // slot 17
    HRESULT(APPDETAIL_CALL* Reserved18)(IHostRecordset* This);
    HRESULT(APPDETAIL_CALL* GetUInt32)(IHostRecordset* This, const wchar16* column, uint32_t* value);  // slot 19
    int32_t(APPDETAIL_CALL* IsEOF)(IHostRecordset* This);                                              // slot 20
} IHostRecordsetVtbl;
struct IHostRecordset {
    const IHostRecordsetVtbl* lpVtbl;
};

#define IHostDatabase_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IHostDatabase_Release(This) (This)->lpVtbl->Release(This)
#define IHostDatabase_Reserved2(This) (This)->lpVtbl->Reserved2(This)
#define IHostDatabase_Reserved3(This) (This)->lpVtbl->Reserved3(This)
#define IHostDatabase_Reserved4(This) (This)->lpVtbl->Reserved4(This)
#define IHostDatabase_Reserved5(This) (This)->lpVtbl->Reserved5(This)
#define IHostDatabase_Reserved6(This) (This)->lpVtbl->Reserved6(This)
#define IHostDatabase_Reserved7(This) (This)->lpVtbl->Reserved7(This)
#define IHostDatabase_Reserved8(This) (This)->lpVtbl->Reserved8(This)
#define IHostDatabase_ExecuteQuery(This, sql, recordset) (This)->lpVtbl->ExecuteQuery(This, sql, recordset)

#define IHostRecordset_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IHostRecordset_Release(This) (This)->lpVtbl->Release(This)
#define IHostRecordset_Reserved2(This) (This)->lpVtbl->Reserved2(This)
#define IHostRecordset_Reserved3(This) (This)->lpVtbl->Reserved3(This)
#define IHostRecordset_Reserved4(This) (This)->lpVtbl->Reserved4(This)
#define IHostRecordset_MoveNext(This) (This)->lpVtbl->MoveNext(This)
#define IHostRecordset_Reserved6(This) (This)->lpVtbl->Reserved6(This)
#define IHostRecordset_Reserved7(This) (This)->lpVtbl->Reserved7(This)
#define IHostRecordset_Reserved8(This) (This)->lpVtbl->Reserved8(This)
#define IHostRecordset_GetDate(This, column, value) (This)->lpVtbl->GetDate(This, column, value)
#define IHostRecordset_Reserved10(This) (This)->lpVtbl->Reserved10(This)
#define IHostRecordset_GetString(This, column, buffer, length) (This)->lpVtbl->GetString(This, column, buffer, length)
#define IHostRecordset_Reserved12(This) (This)->lpVtbl->Reserved12(This)
#define IHostRecordset_GetDouble(This, column, value) (This)->lpVtbl->GetDouble(This, column, value)
#define IHostRecordset_Reserved14(This) (This)->lpVtbl->Reserved14(This)
#define IHostRecordset_GetInt64(This, column, value) (This)->lpVtbl->GetInt64(This, column, value)
#define IHostRecordset_Reserved16(This) (This)->lpVtbl->Reserved16(This)
#define IHostRecordset_GetInt32(This, column, value) (This)->lpVtbl->GetInt32(This, column, value)
#define IHostRecordset_Reserved18(This) (This)->lpVtbl->Reserved18(This)
#define IHostRecordset_GetUInt32(This, column, value) (This)->lpVtbl->GetUInt32(This, column, value)
#define IHostRecordset_IsEOF(This) (This)->lpVtbl->IsEOF(This)
#endif
