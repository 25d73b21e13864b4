// What a C translation unit sees of the public headers: the interface IDs,
// result codes, report constants and layout sizes, as compiled by the C
// compiler, for the C++ tests to hold against the C++ declarations.
#pragma once

#include "appdetail/appdetail.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CViewId {
    const char* name;
    const IID* id;
} CViewId;

typedef struct CViewValue {
    const char* name;
    int64_t value;
} CViewValue;

// Both answer a table and store its row count.
const CViewId* CViewInterfaceIds(size_t* count);
const CViewValue* CViewValues(size_t* count);

#ifdef __cplusplus
}
#endif
