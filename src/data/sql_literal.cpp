/*
 * Builds an SQL string literal unit by unit in the caller's buffer, falling back to the empty text
 * once a unit no longer fits.
 */
#include "data/sql_literal.h"

namespace appdetail {

bool WriteSqlStringLiteral(wchar16* out, size_t capacity, const wchar16* text) noexcept {
    constexpr wchar16 kQuote = 0x27;
    if (out == nullptr || capacity == 0) return false;
    out[0] = 0;
    if (text == nullptr) return false;
    size_t used = 0;
    auto put = [&](wchar16 unit) {
        if (used + 1 >= capacity) return false;  // one unit stays for the terminator
        out[used++] = unit;
        return true;
    };
    bool fits = put(kQuote);
    for (const wchar16* p = text; fits && *p != 0; ++p) {
        // For example, it's becomes 'it''s': 7 units, so capacity must be at least 8.
        fits = put(*p) && (*p != kQuote || put(kQuote));
    }
    fits = fits && put(kQuote);
    out[fits ? used : 0] = 0;
    return fits;
}

}  // namespace appdetail
