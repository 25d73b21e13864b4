// appdetail/two_call_text.h compiled as C, over a scripted text that a fake
// record (IApplicationDetail::GetName) and a fake recordset
// (IHostRecordset::GetString) answer by their own length rules.
#pragma once

#include "appdetail/two_call_text.h"

#ifdef __cplusplus
extern "C" {
#endif

// A text as the scripted getters answer it.
typedef struct ScriptedText {
    const wchar16* text;
    uint32_t units;        // the text's units, without the terminator
    int32_t change;        // units added (or, negative, removed) after the first call
    HRESULT firstAnswer;   // S_OK to answer the length
    HRESULT secondAnswer;  // S_OK to copy
    int lengthOverride;    // nonzero: the first call answers `overrideUnits`
    uint32_t overrideUnits;
    int skipTerminator;  // nonzero: the copy leaves the terminator out
    int calls;           // calls seen
} ScriptedText;

// What one C read gave: its answer, and on S_OK the text.
typedef struct CTextRead {
    HRESULT result;
    wchar16* text;  // from malloc, or null; CFreeRead frees it
    uint32_t length;
} CTextRead;

// The script as a fake record's GetName, read by AppdetailReadName.
CTextRead CReadScriptedName(ScriptedText* script);
// The script as a fake recordset's GetString, read by AppdetailReadColumnText.
CTextRead CReadScriptedColumn(ScriptedText* script);
// The script by the module getters' rule, for a C++ getter to call (the C
// fakes themselves are no C++ objects, so C++ code may not call them).
HRESULT CScriptedGetName(ScriptedText* script, wchar16* buffer, uint32_t capacity, uint32_t* length);
// AppdetailReadTextWith with a room that has none.
HRESULT CReadWithoutRoom(ScriptedText* script);

void CFreeRead(CTextRead* read);

#ifdef __cplusplus
}
#endif
