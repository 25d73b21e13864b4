// Fuzz target: FormatText against a plain reference writer. The input
// gives the capacity, a format of ordinary units and directives (%d, %s,
// %%, and others that must be refused) and up to four arguments of either
// kind, a null text among them. FormatText must answer true exactly when
// the reference forms a text that fits, write exactly that text, leave the
// empty text when it refuses, and never write past its capacity (the
// buffer is a heap block of exactly that many units).
#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/hostkit/text.h"
#include "fuzz_input.h"
#include "platform/format.h"

namespace {

using appdetail::FormatArg;
using appdetail_fuzz::FuzzInput;
using appdetail_fuzz::Violation;
using appdetail::hostkit::WideText;

void Check(bool holds, const char* what) {
    if (!holds) Violation(what);
}

// The text the format and arguments stand for, or false when they do not
// form one: an unknown directive, a lone % at the end, arguments that do not
// match the directives in number or kind, a null text.
bool Reference(const WideText& format, const std::vector<FormatArg>& args, WideText* out) {
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            *out += format[i];
            continue;
        }
        if (++i == format.size()) return false;
        const wchar16 directive = format[i];
        if (directive == u'%') {
            *out += u'%';
            continue;
        }
        if ((directive != u'd' && directive != u's') || next == args.size()) return false;
        const FormatArg& arg = args[next++];
        if (directive == u'd') {
            if (arg.kind != FormatArg::Kind::Number) return false;
            for (char c : std::to_string(arg.number)) *out += static_cast<wchar16>(c);
        } else {
            if (arg.kind != FormatArg::Kind::Text || arg.text == nullptr) return false;
            *out += arg.text;
        }
    }
    return next == args.size();
}

wchar16 FormatUnit(FuzzInput& in) {
    static const wchar16 kUnits[] = {u'%', u'%', u'd', u's', u'x', u'A', u' ', u'\''};
    const uint32_t choice = in.Choice(10);
    if (choice < 8) return kUnits[choice];
    return static_cast<wchar16>(in.U16() | 1);  // any other unit but the terminator
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const size_t capacity = in.U16() % 1100;
    WideText format(in.Choice(64), u'x');
    for (wchar16& unit : format) unit = FormatUnit(in);

    std::vector<WideText> texts(4);
    std::vector<FormatArg> args;
    const uint32_t count = in.Choice(5);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = in.Choice(8);
        if (kind < 4) {
            args.emplace_back(static_cast<int32_t>(in.U32()));
        } else if (kind < 7) {
            texts[i].assign(in.Choice(300), u'y');
            for (wchar16& unit : texts[i]) unit = static_cast<wchar16>(in.U16() | 1);
            args.emplace_back(texts[i].c_str());
        } else {
            args.emplace_back(static_cast<const wchar16*>(nullptr));
        }
    }

    WideText expected;
    const bool formed = Reference(format, args, &expected);
    const bool fits = formed && capacity > 0 && expected.size() + 1 <= capacity;

    std::vector<wchar16> out(capacity, 0x7777);
    const bool result = appdetail::FormatText(out.data(), capacity, format.c_str(), args.data(), args.size());
    Check(result == fits, "FormatText and the reference disagree on whether the text is formed and fits");
    if (result) {
        Check(WideText(out.data(), expected.size()) == expected, "FormatText wrote another text");
        Check(out[expected.size()] == 0, "FormatText did not terminate its text");
    } else if (capacity > 0) {
        Check(out[0] == 0, "a refused text did not leave the empty text");
    }
    return 0;
}
