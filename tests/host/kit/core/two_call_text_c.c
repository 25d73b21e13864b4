// Compiled as C: the two-call readers of appdetail/two_call_text.h as a C
// host calls them, over fakes that fill only the slots the readers call.
#include "two_call_text_c.h"

#include <string.h>

// The scripted text's units after the first call, and the copy by the
// module's rule (capacity with the terminator) or the recordset's (*length
// units with the terminator).
static uint32_t Units(const ScriptedText* script) {
    return script->calls > 1 ? (uint32_t)((int64_t)script->units + script->change) : script->units;
}

static HRESULT Copy(ScriptedText* script, wchar16* buffer, uint32_t room) {
    const uint32_t units = Units(script);
    uint32_t i;
    if (units + 1 > room) return S_FALSE;
    for (i = 0; i < units; ++i) buffer[i] = script->text[i % (script->units == 0 ? 1 : script->units)];
    if (!script->skipTerminator) buffer[units] = 0;
    return S_OK;
}

static HRESULT FirstCall(ScriptedText* script, uint32_t* units, uint32_t terminator) {
    if (script->firstAnswer != S_OK) return script->firstAnswer;
    *units = script->lengthOverride ? script->overrideUnits : script->units + terminator;
    return S_OK;
}

// A record whose GetName is the script (IApplicationDetail's slot 4); the
// readers call nothing else.
typedef struct ScriptedRecord {
    const IApplicationDetailVtbl* lpVtbl;
    ScriptedText* script;
} ScriptedRecord;

HRESULT CScriptedGetName(ScriptedText* script, wchar16* buffer, uint32_t capacity, uint32_t* length) {
    ++script->calls;
    if (buffer == NULL) return FirstCall(script, length, 0);
    if (script->secondAnswer != S_OK) return script->secondAnswer;
    if (Copy(script, buffer, capacity) != S_OK) {
        *length = Units(script);
        return S_FALSE;
    }
    return S_OK;
}

static HRESULT APPDETAIL_CALL RecordGetName(IApplicationDetail* This, wchar16* buffer, uint32_t capacity,
                                            uint32_t* length) {
    return CScriptedGetName(((ScriptedRecord*)This)->script, buffer, capacity, length);
}

// A recordset whose GetString is the script (slot 11).
typedef struct ScriptedRecordset {
    const IHostRecordsetVtbl* lpVtbl;
    ScriptedText* script;
} ScriptedRecordset;

static HRESULT APPDETAIL_CALL RecordsetGetString(IHostRecordset* This, const wchar16* column, wchar16* buffer,
                                                 uint32_t* length) {
    ScriptedText* script = ((ScriptedRecordset*)This)->script;
    (void)column;
    ++script->calls;
    if (buffer == NULL) return FirstCall(script, length, 1);
    if (script->secondAnswer != S_OK) return script->secondAnswer;
    return Copy(script, buffer, *length) == S_OK ? S_OK : E_FAIL;
}

static IApplicationDetailVtbl recordTable;
static IHostRecordsetVtbl recordsetTable;
static ScriptedRecordset recordsets[4];
static unsigned nextRecordset;

#define UNSET_LENGTH 12345u

// The read as the test sees it; a failure that wrote an output answers 0x8BADBAD0.
static CTextRead Finish(HRESULT result, wchar16* text, uint32_t length) {
    CTextRead read;
    read.result = result != S_OK && (text != NULL || length != UNSET_LENGTH) ? (HRESULT)0x8BADBAD0u : result;
    read.text = result == S_OK ? text : NULL;
    read.length = result == S_OK ? length : 0;
    return read;
}

// A record whose GetName is the script; it lives as long as `script`.
static IApplicationDetail* ScriptedRecordOf(ScriptedText* script) {
    static ScriptedRecord records[4];
    static unsigned next;
    ScriptedRecord* record = &records[next++ % 4];
    recordTable.GetName = RecordGetName;
    record->lpVtbl = &recordTable;
    record->script = script;
    return (IApplicationDetail*)record;
}

CTextRead CReadScriptedName(ScriptedText* script) {
    wchar16* text = NULL;
    uint32_t length = UNSET_LENGTH;
    const HRESULT hr = AppdetailReadName(ScriptedRecordOf(script), &text, &length);
    return Finish(hr, text, length);
}

static IHostRecordset* ScriptedRecordsetOf(ScriptedText* script) {
    ScriptedRecordset* recordset = &recordsets[nextRecordset++ % 4];
    recordsetTable.GetString = RecordsetGetString;
    recordset->lpVtbl = &recordsetTable;
    recordset->script = script;
    return (IHostRecordset*)recordset;
}

CTextRead CReadScriptedColumn(ScriptedText* script) {
    static const wchar16 column[] = {'v', 0};
    wchar16* text = NULL;
    uint32_t length = UNSET_LENGTH;
    const HRESULT hr = AppdetailReadColumnText(ScriptedRecordsetOf(script), column, &text, &length);
    return Finish(hr, text, length);
}

static wchar16* NoRoom(void* owner, uint32_t units) {
    (void)owner;
    (void)units;
    return NULL;
}

HRESULT CReadWithoutRoom(ScriptedText* script) {
    uint32_t length = 0;
    return AppdetailReadTextWith(ScriptedRecordOf(script), AppdetailCallName, NoRoom, NULL, &length, NULL);
}

void CFreeRead(CTextRead* read) {
    free(read->text);
    read->text = NULL;
}
