// One table of statement texts for every test of a statement matcher (the
// kit's recognizer, the C example's matcher): the module's statements over
// edge parameters, and near misses that are none of them.
#pragma once

#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "support/wide_text.h"

namespace testing_support {

// Languages the module may send: quotes, empty, 31 and 32 units, non-ASCII.
std::vector<WideText> EdgeLanguages();

// Every statement over edge IDs (0, -1, INT32_MIN, INT32_MAX, ...), edge
// table numbers (0, 1000, 1001, 1002, INT32_MAX, negative) and EdgeLanguages().
std::vector<appdetail::hostkit::ModuleStatement> EdgeStatements();

// Texts that differ from every statement the module forms: spacing, case,
// semicolons, numbers not as %d writes an int32, quoting, other tables.
std::vector<WideText> NearMisses();

}  // namespace testing_support
