/*
 * Turns a value fault into constant text, which RefuseValue puts after the column's name.
 */
#include "appdetail/hostkit/reader_rules.h"

namespace appdetail::hostkit {
const char* ValueFaultReason(ValueFault fault) noexcept {
    switch (fault) {
        case ValueFault::None: return "";
        case ValueFault::Nul: return "a text holding a NUL character, which would cut it short";
        case ValueFault::InvalidUtf8:
            return "a text that is not valid UTF-8, whose bytes would become other characters";
        case ValueFault::NoSuchDate: return "a date no calendar has, which would become another date";
    }
    // Reached only by a value outside the cases above, so the result is never null.
    return "";
}

}  // namespace appdetail::hostkit
