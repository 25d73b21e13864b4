#include "platform/format.h"

#include <cstring>

namespace appdetail {
namespace {

#if defined(_WIN32)
// Walks the format once. With out == nullptr it only measures. Answers false
// for a malformed format or mismatched arguments; otherwise *length is the
// number of units the text needs, terminator not counted. Writing stops at
// `capacity - 1` units, whatever the text needs.
bool Walk(const wchar16* format, const FormatArg* args, size_t count, wchar16* out, size_t capacity, size_t* length) {
    size_t used = 0;
    size_t next = 0;
    auto put = [&](wchar16 unit) {
        if (out != nullptr && used + 1 < capacity) out[used] = unit;
        ++used;
    };
    for (const wchar16* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            put(*p);
            continue;
        }
        ++p;
        if (*p == u'%') {
            put(u'%');
            continue;
        }
        if (*p != u'd' && *p != u's') return false;
        if (next >= count) return false;
        const FormatArg& arg = args[next++];
        if (*p == u'd') {
            if (arg.kind != FormatArg::Kind::Number) return false;
            wchar16 digits[11];
            size_t n = DecimalDigits(arg.number, digits);
            for (size_t i = 0; i < n; ++i) put(digits[i]);
        } else {
            if (arg.kind != FormatArg::Kind::Text || arg.text == nullptr) return false;
            for (const wchar16* t = arg.text; *t != 0; ++t) put(*t);
        }
    }
    if (next != count) return false;
    *length = used;
    return true;
}

#else
// One pass: writes the text and its terminator into
// out[0..capacity), and answers false (out[0] zero) as soon as it cannot
// fit, or for what Walk refuses. The format's literal runs and each text
// argument are measured first and copied whole.
bool WriteFormatted(const wchar16* format, const FormatArg* args, size_t count, wchar16* out, size_t capacity) {
    wchar16* at = out;
    wchar16* const last = out + (capacity - 1);  // where the terminator goes at the latest
    size_t next = 0;
    const auto refuse = [out] {
        out[0] = 0;
        return false;
    };
    const auto copy = [&](const wchar16* from, size_t units) {
        if (static_cast<size_t>(last - at) < units) return false;
        std::memcpy(at, from, units * sizeof(wchar16));
        at += units;
        return true;
    };
    for (const wchar16* p = format;;) {
        const wchar16* const run = p;
        while (*p != 0 && *p != u'%') ++p;
        if (!copy(run, static_cast<size_t>(p - run))) return refuse();
        if (*p == 0) break;
        ++p;  // past the '%'
        if (*p == u'%') {
            if (!copy(p++, 1)) return refuse();
            continue;
        }
        if ((*p != u'd' && *p != u's') || next >= count) return refuse();
        const FormatArg& arg = args[next++];
        if (*p++ == u'd') {
            if (arg.kind != FormatArg::Kind::Number) return refuse();
            wchar16 digits[11];
            if (!copy(digits, DecimalDigits(arg.number, digits))) return refuse();
        } else {
            if (arg.kind != FormatArg::Kind::Text || arg.text == nullptr) return refuse();
            const wchar16* end = arg.text;
            while (*end != 0) ++end;
            if (!copy(arg.text, static_cast<size_t>(end - arg.text))) return refuse();
        }
    }
    if (next != count) return refuse();
    *at = 0;
    return true;
}
#endif

}  // namespace

namespace {

// "00" to "99", so that the digits are written two to a division.
struct DigitPairs {
    wchar16 units[200];
    constexpr DigitPairs() : units() {
        for (int i = 0; i < 100; ++i) {
            units[2 * i] = static_cast<wchar16>(u'0' + i / 10);
            units[2 * i + 1] = static_cast<wchar16>(u'0' + i % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

}  // namespace

// INT32_MIN is handled through the unsigned magnitude. The digits are
// counted first, then written from the last ones back, two at a time.
size_t DecimalDigits(int32_t value, wchar16 (&digits)[11]) noexcept {
    static constexpr uint32_t kTens[] = {10u,      100u,      1000u,      10000u,     100000u,
                                         1000000u, 10000000u, 100000000u, 1000000000u};
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    size_t count = 1;
    while (count < 10 && magnitude >= kTens[count - 1]) ++count;
    if (value < 0) {
        digits[0] = u'-';
        ++count;
    }
    wchar16* at = digits + count;
    while (magnitude >= 100) {
        at -= 2;
        std::memcpy(at, kDigitPairs.units + 2 * (magnitude % 100), 2 * sizeof(wchar16));
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        std::memcpy(at - 2, kDigitPairs.units + 2 * magnitude, 2 * sizeof(wchar16));
    } else {
        at[-1] = static_cast<wchar16>(u'0' + magnitude);
    }
    return count;
}

#if defined(_WIN32)
// wsprintfW writes at most 1024 units, terminator included; Wine already
// reports a 1023-unit text as cut, so texts of up to 1022 units go through it
// and the rare longer ones through our own writer.
constexpr size_t kWsprintfLimit = 1023;
constexpr size_t kWsprintfMaxArgs = 4;
#endif

bool FormatText(wchar16* out, size_t capacity, const wchar16* format, const FormatArg* args, size_t count) noexcept {
    if (out == nullptr || capacity == 0) return false;
    out[0] = 0;
    if (format == nullptr) return false;
#if defined(_WIN32)
    size_t length = 0;
    if (!Walk(format, args, count, nullptr, 0, &length) || length + 1 > capacity) return false;
    if (length + 1 <= kWsprintfLimit && count <= kWsprintfMaxArgs) {
        // Every argument travels as one pointer-sized value: %d reads its 32
        // bits as an int, %s reads it as a text address. Unused trailing
        // values are never read by a cdecl variadic callee.
        uintptr_t raw[kWsprintfMaxArgs] = {};
        for (size_t i = 0; i < count; ++i) {
            raw[i] = args[i].kind == FormatArg::Kind::Number
                         ? static_cast<uintptr_t>(static_cast<uint32_t>(args[i].number))
                         : reinterpret_cast<uintptr_t>(args[i].text);
        }
        int written = wsprintfW(out, format, raw[0], raw[1], raw[2], raw[3]);
        if (written >= 0 && static_cast<size_t>(written) == length) return true;
        out[0] = 0;
        return false;
    }
    // The rare longer texts: Walk writes no further than capacity - 1 units
    // and counts what the whole text needs.
    if (!Walk(format, args, count, out, capacity, &length) || length + 1 > capacity) {
        out[0] = 0;
        return false;
    }
    out[length] = 0;
    return true;
#else
    return WriteFormatted(format, args, count, out, capacity);
#endif
}

}  // namespace appdetail
