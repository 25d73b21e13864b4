/*
 * Builds one line of text per statement event, what ran before the arrow and how it ended after
 * it, and writes it with `WriteVisibleLine`.
 */
#include "query/statement_trace.h"

#include <string>

#include "appdetail/hostkit/text.h"
#include "cli/messages.h"
#include "cli/result_names.h"
#include "cli/visible_text.h"

namespace appdetail::host {

void TraceStatement(std::ostream& out, const hostkit::StatementEvent& event) {
    // A text handed out is no statement's result.
    if (event.stage == hostkit::StatementStage::Handed) return;
    std::string line = "sql: ";
    switch (event.stage) {
        case hostkit::StatementStage::Execute: line += VisibleText(hostkit::ToUtf8(event.sql)); break;
        case hostkit::StatementStage::MoveNext:
            line += "(statement " + std::to_string(event.number) + ", next row)";
            break;
        case hostkit::StatementStage::Read:
        // `Handed` returned above, so only `Read` reaches this text.
        case hostkit::StatementStage::Handed:
            line += "(statement " + std::to_string(event.number) + ", column '" +
                    VisibleText(hostkit::ToUtf8(event.column)) + "')";
            break;
    }
    line += "  ->  ";
    // Success codes are not negative, so S_FALSE lands here too and shows whether a row is there.
    if (event.result >= 0) {
        line += std::string(ResultName(event.result)) + (event.onRow ? ", on a row" : ", no row");
    } else {
        line += DescribeResult(event.result);
        // Null is tested before the first character; without a reason the line ends after the
        // code.
        if (event.reason != nullptr && event.reason[0] != 0) line += ": " + VisibleText(event.reason);
    }
    WriteVisibleLine(out, line);
}

}  // namespace appdetail::host
