// --trace-sql: one line per statement event, from the kit's statement hook.
#pragma once

#include <ostream>

#include "appdetail/hostkit/statement_event.h"

namespace appdetail::host {

// "sql: <text>  ->  S_OK, on a row" for a statement run; for a later step
// or read that failed, "sql: (statement <n>, next row)  ->  <result>: <why>".
// A text handed out (StatementStage::Handed) makes no line.
void TraceStatement(std::ostream& out, const hostkit::StatementEvent& event);

}  // namespace appdetail::host
