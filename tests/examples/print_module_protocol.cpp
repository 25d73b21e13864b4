// Prints the module's host protocol as the host guide shows it: the
// statements with their texts, how the module reads each answer, and the
// columns with their readers. check_guide_protocol.py compares the output
// with the guide's generated block, so that the guide says what the
// SDK declares (appdetail/host_contract.h, read through appdetail/hostkit/module_protocol.h).
//
//   print_module_protocol
#include <cstdio>
#include <string>

#include "appdetail/hostkit/module_protocol.h"

namespace {

using namespace appdetail::hostkit;

std::string Cell(const std::string& text) {
    return "`" + text + "`";
}

}  // namespace

int main() {
    std::printf(
        "| statement | text the module sends | rows it reads | when ExecuteQuery fails or gives no recordset |\n");
    std::printf("|---|---|---|---|\n");
    for (size_t i = 0; i < kStatementKinds; ++i) {
        const StatementForm& form = StatementForms()[i];
        std::printf("| %s | %s | %s | %s |\n", form.name, Cell(FormPattern(form)).c_str(), Describe(form.rows),
                    Describe(form.onFailure));
    }
    std::printf("\n");
    std::printf("| statement | column | reader (slot) | what it holds | after a failed read |\n");
    std::printf("|---|---|---|---|---|\n");
    for (size_t i = 0; i < kStatementKinds; ++i) {
        const StatementForm& form = StatementForms()[i];
        for (size_t c = 0; c < form.columnCount; ++c) {
            const ColumnRead& column = form.columns[c];
            std::printf("| %s | %s | `%s` (%d) | %s | %s |\n", form.name, Cell(ToUtf8(column.name)).c_str(),
                        ReaderName(column.reader), static_cast<int>(column.reader), column.holds,
                        Describe(column.onFailure));
        }
    }
    return 0;
}
