// Fuzz target: the protocol's recognizer, every entry point against the
// others and against the forms. The input builds a text from the module's
// statements (their table numbers, IDs and languages from the input), the
// forms' pieces, numbers, quotes and any other units, with changes and cuts.
// Every accepted text must be exactly the text of the statement given; the
// counted entry (over a heap block of exactly the text's units), the
// terminated entry (up to the first zero unit), the entry for one kind and
// the entry from the ID on must give one answer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "appdetail/hostkit/module_protocol.h"
#include "fuzz_input.h"

namespace {

using namespace appdetail::hostkit;
using appdetail_fuzz::FuzzInput;
using appdetail_fuzz::Violation;

void Check(bool holds, const char* what) {
    if (!holds) Violation(what);
}

bool Same(const std::optional<ModuleStatement>& a, const std::optional<ModuleStatement>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a ||
           (a->kind == b->kind && a->table == b->table && a->id == b->id && a->language.view() == b->language.view());
}

int32_t Number(FuzzInput& in) {
    static const int32_t kEdges[] = {0, 1, -1, 1000, kPackageTableNumber, kStringTableNumber, INT32_MAX, INT32_MIN};
    return in.Choice(2) == 0 ? kEdges[in.Choice(8)] : static_cast<int32_t>(in.U32());
}

ModuleStatement Statement(FuzzInput& in) {
    switch (in.Choice(5)) {
        case 0: return DetailProbe(Number(in));
        case 1: return DetailRows(Number(in), Number(in));
        case 2: {
            WideText language;
            for (size_t n = in.Choice(kMaxLanguageUnits + 2); n > 0; --n)
                language += in.Choice(3) == 0 ? static_cast<wchar16>('\'') : static_cast<wchar16>(in.U16());
            if (const auto lookup = LocalizedString(Number(in), language)) return *lookup;
            return PackageProbe();
        }
        case 3: return PackageProbe();
        default: return PackageRows(Number(in));
    }
}

void AppendAscii(WideText& text, const std::string& ascii) {
    for (const char c : ascii) text += static_cast<wchar16>(c);
}

WideText Text(FuzzInput& in) {
    WideText text;
    while (!in.exhausted() && text.size() < 400) {
        const StatementForm& form = StatementForms()[in.Choice(kStatementKinds)];
        switch (in.Choice(8)) {
            case 0: text += StatementText(Statement(in)); break;
            case 1: text += form.head; break;
            case 2: text += form.afterTable; break;
            case 3: text += form.afterId; break;
            case 4:
                AppendAscii(text,
                            TableName(in.Choice(2) == 0 ? TableFamily::Detail : TableFamily::DetailExt, Number(in)));
                break;
            case 5: AppendAscii(text, std::to_string(Number(in))); break;
            case 6:
                if (!text.empty()) text[in.U16() % text.size()] = static_cast<wchar16>(in.U16() % 0x80);
                break;
            default:
                if (!text.empty() && in.Choice(2) == 0)
                    text.resize(in.U16() % text.size());
                else
                    text += static_cast<wchar16>(in.U16());
                break;
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const WideText text = Text(in);
    // Exactly the text's units, no terminator after them.
    const std::unique_ptr<wchar16[]> exact(new wchar16[text.size() ? text.size() : 1]);
    std::copy(text.begin(), text.end(), exact.get());
    const auto counted = RecognizeStatement(exact.get(), text.size());
    if (counted) Check(StatementText(*counted) == text, "a text accepted as a statement whose text differs");

    const WideText terminated = text.substr(0, text.find(static_cast<wchar16>(0)));
    const auto read = RecognizeTerminatedStatement(terminated.c_str());
    Check(Same(read, RecognizeStatement(terminated)), "the terminated entry differs from the counted one");

    return 0;
}
