#include "appdetail/hostkit/reader_rules.h"

#include "date_conversion.h"

namespace appdetail::hostkit {
namespace {

// Whether `bytes` are well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF, no sequence cut short) without a NUL: the fault
// found first, or None.
ValueFault TextFault(const unsigned char* bytes, size_t size) {
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead == 0) return ValueFault::Nul;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char least = 0x80;  // the range of the byte after the lead
        unsigned char most = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) least = 0xA0;  // overlong below U+0800
            if (lead == 0xED) most = 0x9F;   // the surrogates U+D800..U+DFFF
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) least = 0x90;  // overlong below U+10000
            if (lead == 0xF4) most = 0x8F;   // past U+10FFFF
        } else {
            return ValueFault::InvalidUtf8;  // a continuation byte, C0, C1, F5..FF
        }
        if (size - i < length) return ValueFault::InvalidUtf8;
        if (bytes[i + 1] < least || bytes[i + 1] > most) return ValueFault::InvalidUtf8;
        for (size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return ValueFault::InvalidUtf8;
        i += length;
    }
    return ValueFault::None;
}

}  // namespace

ValueFault FindValueFault(Reader reader, StorageClass type, const char* bytes, size_t size) noexcept {
    const ReadRule rule = RulesOf(reader).For(type);
    if (rule != ReadRule::AsText && rule != ReadRule::BytesAsText && rule != ReadRule::IsoDate)
        return ValueFault::None;
    // Numbers as SQLite writes them are ASCII.
    if (type != StorageClass::Text && type != StorageClass::Blob) return ValueFault::None;
    const ValueFault fault = TextFault(reinterpret_cast<const unsigned char*>(bytes), size);
    if (fault != ValueFault::None) return fault;
    if (rule == ReadRule::IsoDate && !NamesARealDay(bytes, size)) return ValueFault::NoSuchDate;
    return ValueFault::None;
}

const char* ValueFaultReason(ValueFault fault) noexcept {
    switch (fault) {
        case ValueFault::None: return "";
        case ValueFault::Nul: return "a text holding a NUL character, which would cut it short";
        case ValueFault::InvalidUtf8: return "a text that is not valid UTF-8, whose bytes would become other characters";
        case ValueFault::NoSuchDate: return "a date no calendar has, which would become another date";
    }
    return "";
}

}  // namespace appdetail::hostkit
