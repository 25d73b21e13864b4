// appdetail/result_description.h compiled as C, for the C++ tests to hold
// against the C++ view.
#pragma once

#include "appdetail/result_description.h"

#ifdef __cplusplus
extern "C" {
#endif

// AppdetailDescribeResult and AppdetailResults as a C translation unit runs them.
char* CViewDescribeResult(HRESULT code, char* text, size_t capacity);
const AppdetailResult* CViewResults(size_t* count);

#ifdef __cplusplus
}
#endif
