// Compiled as C99: the tables host_contract_c.h declares, from the contract's lists.
#include "host_contract_c.h"

#include "appdetail/host_contract.h"

// A reader's slot and a rule's meaning, by their names in the lists.
#define READER_SLOT(name, slot) kSlot_##name = slot,
// The closing name follows the comma that the last READER_SLOT leaves behind.
enum { APPDETAIL_READERS(READER_SLOT) kSlotsEnd };
// Each rule becomes a character array, not a pointer variable, because C99 accepts the address of
// a static array in a static initializer but not the value of a variable. The tables below paste a
// rule's name onto kMeaning_ to reach its words.
#define RULE_MEANING(rule, meaning) static const char kMeaning_##rule[] = meaning;
APPDETAIL_FAILED_READ_RULES(RULE_MEANING)
APPDETAIL_ROW_RULES(RULE_MEANING)
APPDETAIL_FAILED_QUERY_RULES(RULE_MEANING)

#define STATEMENT(kind, name, family, table, head, afterTable, idName, afterId, language, rows, onFailedQuery, \
                  columns)                                                                                     \
    {name,                                                                                                     \
     head,                                                                                                     \
     APPDETAIL_TABLE_END_##family,                                                                             \
     table,                                                                                                    \
     afterTable,                                                                                               \
     idName,                                                                                                   \
     afterId,                                                                                                  \
     language,                                                                                                 \
     kMeaning_##rows,                                                                                          \
     kMeaning_##onFailedQuery},
static const ContractStatementC kStatements[] = {APPDETAIL_STATEMENTS(STATEMENT)};

// One row per column of each statement, with the statement's name.
#define COLUMN_OF(statement, name, reader, onFailedRead) {statement, #name, kSlot_##reader, kMeaning_##onFailedRead},
// STATEMENT_COLUMNS pastes the statement's kind onto COLUMN_ and hands the resulting macro to that
// statement's column list. A new kind therefore needs its own macro here, and its quoted name has
// to equal the name in the statement list, because the C++ test compares the two.
#define COLUMN_DetailProbe(name, reader, holds, rule) COLUMN_OF("detail probe", name, reader, rule)
#define COLUMN_DetailRows(name, reader, holds, rule) COLUMN_OF("detail row query", name, reader, rule)
#define COLUMN_LocalizedString(name, reader, holds, rule) COLUMN_OF("localized lookup", name, reader, rule)
#define COLUMN_PackageProbe(name, reader, holds, rule) COLUMN_OF("package probe", name, reader, rule)
#define COLUMN_PackageRows(name, reader, holds, rule) COLUMN_OF("package query", name, reader, rule)
#define STATEMENT_COLUMNS(kind, name, family, table, head, afterTable, idName, afterId, language, rows, onFailedQuery, \
                          columns)                                                                                     \
    columns(COLUMN_##kind)
// Rows run in statement order and, within a statement, in column order. The C++ test relies on
// that order.
static const ContractColumnC kColumns[] = {APPDETAIL_STATEMENTS(STATEMENT_COLUMNS)};

// The count comes from the array's size, so it follows the lists by itself. It is stored without a
// check, so the pointer must not be null. The table is static: the caller does not free it.
const ContractStatementC* ContractStatementsC(size_t* count) {
    *count = sizeof(kStatements) / sizeof(kStatements[0]);
    return kStatements;
}

const ContractColumnC* ContractColumnsC(size_t* count) {
    *count = sizeof(kColumns) / sizeof(kColumns[0]);
    return kColumns;
}

// Hands the macro's value, as the C compiler sees it, to the C++ test.
int ContractProbeAttemptsC(void) {
    return APPDETAIL_PROBE_ATTEMPTS;
}
