// Compiled as C: the result descriptions as a C host sees them.
#include "headers/result_description_c.h"

char* CViewDescribeResult(HRESULT code, char* text, size_t capacity) {
    return AppdetailDescribeResult(code, text, capacity);
}

const AppdetailResult* CViewResults(size_t* count) {
    return AppdetailResults(count);
}
