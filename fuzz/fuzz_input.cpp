/*
 * Names a failed check on stderr, then aborts.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

namespace appdetail_fuzz {

void Violation(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    // Never returns, which the declaration's [[noreturn]] requires.
    std::abort();
}

}  // namespace appdetail_fuzz
