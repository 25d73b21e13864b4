// The host contract (appdetail/host_contract.h) as a C99 host reads it: its
// lists expanded by the C compiler, for the C++ tests to hold against the
// toolkit's reading of the same declaration.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ContractStatementC {
    const char* name;
    const char* head;        // up to the table name
    const char* tableEnd;    // the table name's ending
    int fixedTable;          // 0: the detail table the host chose
    const char* afterTable;  // up to the ID or to the end
    const char* idName;      // "": no ID
    const char* afterId;
    int hasLanguage;
    const char* rows;           // how the answer is walked
    const char* onFailedQuery;  // what a failed query means
} ContractStatementC;

typedef struct ContractColumnC {
    const char* statement;  // the statement's name
    const char* column;
    int readerSlot;
    const char* onFailedRead;  // what a failed read means
} ContractColumnC;

// Each answers a table and stores its row count.
const ContractStatementC* ContractStatementsC(size_t* count);
const ContractColumnC* ContractColumnsC(size_t* count);
int ContractProbeAttemptsC(void);

#ifdef __cplusplus
}
#endif
