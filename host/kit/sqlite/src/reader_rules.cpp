#include "appdetail/hostkit/reader_rules.h"

#include <string_view>

#include "appdetail/hostkit/value_rules.h"

namespace appdetail::hostkit {
namespace {

ValueFault AsValueFault(TextFault fault) {
    switch (fault) {
        case TextFault::None: return ValueFault::None;
        case TextFault::Nul: return ValueFault::Nul;
        case TextFault::NotUtf8: return ValueFault::InvalidUtf8;
    }
    return ValueFault::InvalidUtf8;
}

}  // namespace

ValueFault FindValueFault(Reader reader, StorageClass type, const char* bytes, size_t size) noexcept {
    const ReadRule rule = RulesOf(reader).For(type);
    if (rule != ReadRule::AsText && rule != ReadRule::BytesAsText && rule != ReadRule::IsoDate) return ValueFault::None;
    // Numbers as SQLite writes them are ASCII.
    if (type != StorageClass::Text && type != StorageClass::Blob) return ValueFault::None;
    const std::string_view text(bytes, size);
    if (const ValueFault fault = AsValueFault(FindTextFault(text)); fault != ValueFault::None) return fault;
    if (rule == ReadRule::IsoDate && IsImpossibleDate(text)) return ValueFault::NoSuchDate;
    return ValueFault::None;
}

const char* ValueFaultReason(ValueFault fault) noexcept {
    switch (fault) {
        case ValueFault::None: return "";
        case ValueFault::Nul: return "a text holding a NUL character, which would cut it short";
        case ValueFault::InvalidUtf8:
            return "a text that is not valid UTF-8, whose bytes would become other characters";
        case ValueFault::NoSuchDate: return "a date no calendar has, which would become another date";
    }
    return "";
}

}  // namespace appdetail::hostkit
