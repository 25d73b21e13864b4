/*
 * A forward-only cursor over an array of row pointers, reached through the IHostRecordset function
 * table. NewMemoryRecordset returns it empty with one reference, and its creator fills rows and
 * rowCount before handing it out. The typed getters go through CurrentCell, which finds the named
 * cell in the current row and checks its kind; the 32-bit getters read 64 bits first and then
 * check the range. The last Release frees the recordset but not the rows it points to.
 */
#include "memory_recordset.h"

#include <stdlib.h>
#include <string.h>

// Returns the first cell with exactly this name, case included. The row must finish with
// END_OF_ROW, whose NULL column ends the search.
const Cell* FindCell(const Cell* row, const wchar16* column) {
    for (; row->column != NULL; ++row) {
        size_t i = 0;
        while (row->column[i] != 0 && (wchar16)row->column[i] == column[i]) ++i;
        // Both names must end here, otherwise "Name" would match a longer name that begins with
        // it.
        if (row->column[i] == 0 && column[i] == 0) return row;
    }
    return NULL;
}

static MemoryRecordset* RecordsetOf(IHostRecordset* This) {
    // The cast holds only while iface is the first member of MemoryRecordset.
    return (MemoryRecordset*)This;
}

static ULONG APPDETAIL_CALL RecordsetAddRef(IHostRecordset* This) {
    return ++RecordsetOf(This)->references;
}

static ULONG APPDETAIL_CALL RecordsetRelease(IHostRecordset* This) {
    MemoryRecordset* self = RecordsetOf(This);
    const ULONG left = --self->references;
    if (left == 0) free(self);
    return left;
}

static HRESULT APPDETAIL_CALL RecordsetNotImplemented(IHostRecordset* This) {
    (void)This;
    return E_NOTIMPL;
}

static HRESULT APPDETAIL_CALL RecordsetMoveNext(IHostRecordset* This) {
    MemoryRecordset* self = RecordsetOf(This);
    // The cursor stops at rowCount, so repeated calls past the end keep answering S_FALSE. With
    // one row, the first call moves from 0 to 1 and already reports the end.
    if (self->current < self->rowCount) ++self->current;
    return self->current < self->rowCount ? S_OK : S_FALSE;
}

// True at once for an empty recordset, where current and rowCount are both 0.
static int32_t APPDETAIL_CALL RecordsetIsEOF(IHostRecordset* This) {
    return RecordsetOf(This)->current >= RecordsetOf(This)->rowCount;
}

// The cell of the current row, of the kind asked for; NULL and *failure set otherwise.
static const Cell* CurrentCell(IHostRecordset* This, const wchar16* column, CellKind kind, HRESULT* failure) {
    MemoryRecordset* self = RecordsetOf(This);
    const Cell* cell = NULL;
    if (column != NULL && self->current < self->rowCount) cell = FindCell(self->rows[self->current], column);
    *failure = cell == NULL ? E_INVALIDARG : E_FAIL;
    // A NULL text gets its own code, so a caller can tell an absent value from a wrong column
    // (E_INVALIDARG) or a wrong kind (E_FAIL).
    if (cell != NULL && kind == kText && cell->text == NULL) *failure = E_HOSTDB_NULLVALUE;
    return cell != NULL && cell->kind == kind && (kind != kText || cell->text != NULL) ? cell : NULL;
}

static HRESULT APPDETAIL_CALL RecordsetGetReal(IHostRecordset* This, const wchar16* column, double* value) {
    HRESULT failure;
    const Cell* cell = CurrentCell(This, column, kReal, &failure);
    if (cell == NULL) return failure;
    *value = cell->real;
    return S_OK;
}

static HRESULT APPDETAIL_CALL RecordsetGetString(IHostRecordset* This, const wchar16* column, wchar16* buffer,
                                                 uint32_t* length) {
    HRESULT failure;
    const Cell* cell = CurrentCell(This, column, kText, &failure);
    if (cell == NULL) return failure;
    if (length == NULL) return E_POINTER;
    // Counted in 16-bit units with the terminator, so "USD" needs 4.
    const uint32_t units = (uint32_t)strlen(cell->text) + 1;
    // First call of the pair: a NULL buffer asks only for the size. The second call passes a
    // buffer with its capacity in *length.
    if (buffer == NULL) {
        *length = units;
        return S_OK;
    }
    if (*length < units) return E_INVALIDARG;
    // Going through unsigned char keeps bytes above 127 from being sign-extended into the 16-bit
    // unit.
    for (uint32_t i = 0; i < units; ++i) buffer[i] = (wchar16)(unsigned char)cell->text[i];
    return S_OK;
}

static HRESULT APPDETAIL_CALL RecordsetGetInt64(IHostRecordset* This, const wchar16* column, int64_t* value) {
    HRESULT failure;
    const Cell* cell = CurrentCell(This, column, kInteger, &failure);
    if (cell == NULL) return failure;
    *value = cell->integer;
    return S_OK;
}

static HRESULT APPDETAIL_CALL RecordsetGetInt32(IHostRecordset* This, const wchar16* column, int32_t* value) {
    int64_t wide = 0;
    const HRESULT hr = RecordsetGetInt64(This, column, &wide);
    if (FAILED(hr)) return hr;
    // Refuses rather than truncates: 5368709120 would otherwise arrive as 1073741824.
    if (wide < INT32_MIN || wide > INT32_MAX) return E_FAIL;
    *value = (int32_t)wide;
    return S_OK;
}

static HRESULT APPDETAIL_CALL RecordsetGetUInt32(IHostRecordset* This, const wchar16* column, uint32_t* value) {
    int64_t wide = 0;
    const HRESULT hr = RecordsetGetInt64(This, column, &wide);
    if (FAILED(hr)) return hr;
    if (wide < 0 || wide > (int64_t)UINT32_MAX) return E_FAIL;
    *value = (uint32_t)wide;
    return S_OK;
}

// Positional like the catalogue's table, so an entry must stay in the slot of its method.
static const IHostRecordsetVtbl kRecordsetVtbl = {
    RecordsetAddRef,         RecordsetRelease,   RecordsetNotImplemented, RecordsetNotImplemented,
    RecordsetNotImplemented, RecordsetMoveNext,  RecordsetNotImplemented, RecordsetNotImplemented,
    RecordsetNotImplemented,
    RecordsetGetReal,  // GetDate: dates are reals here
    RecordsetNotImplemented, RecordsetGetString, RecordsetNotImplemented, RecordsetGetReal,
    RecordsetNotImplemented, RecordsetGetInt64,  RecordsetNotImplemented, RecordsetGetInt32,
    RecordsetNotImplemented, RecordsetGetUInt32, RecordsetIsEOF,
};

MemoryRecordset* NewMemoryRecordset(void) {
    // Zeroed memory gives the starting state: no rows, with the cursor at 0.
    MemoryRecordset* recordset = (MemoryRecordset*)calloc(1, sizeof(MemoryRecordset));
    if (recordset == NULL) return NULL;
    recordset->iface.lpVtbl = &kRecordsetVtbl;
    recordset->references = 1;
    return recordset;
}

// Adds the rows of `table` whose `column` holds `value` (and whose Language is
// `language`, when given).
