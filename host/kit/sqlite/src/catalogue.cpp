/*
 * Builds the catalogue's schema script by copying an embedded template and writing the detail
 * table number wherever its placeholder stands.
 */
#include "appdetail/hostkit/catalogue.h"

#include <cstring>

#include "embedded_sql.h"

namespace appdetail::hostkit {

std::string WithDetailTableNumber(const char* script, int32_t detailTableNumber) {
    static const char kPlaceholder[] = "{detail}";
    const size_t placeholderLength = sizeof kPlaceholder - 1;
    const std::string number = std::to_string(detailTableNumber);
    std::string out;
    // Each search resumes after the placeholder just replaced: with 7, "a{detail}b{detail}"
    // becomes "a7b7".
    for (const char* at = script;;) {
        const char* found = std::strstr(at, kPlaceholder);
        if (found == nullptr) {
            out += at;
            return out;
        }
        out.append(at, found) += number;
        at = found + placeholderLength;
    }
}

std::string CatalogueSchemaSql(int32_t detailTableNumber) {
    // A refused number gives an empty string, the only sign of failure a caller gets.
    if (!IsUsableDetailTableNumber(detailTableNumber)) return std::string();
    return WithDetailTableNumber(kSchemaTemplate, detailTableNumber);
}

}  // namespace appdetail::hostkit
