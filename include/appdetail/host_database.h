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
