/*
 * Decides, from one table of rules looked up by role, how an input is named in messages and which
 * kinds of file it may be. CheckInput gets the status of the path or of standard input, then
 * RequireKind throws if the role refuses that kind. InputIdentity makes the same lookup but
 * returns false where CheckInput would throw for a failed one. No result is kept, so a later call
 * may see another file.
 */
#include "files/input_file.h"

#include <cerrno>
#include <cstring>

#include "cli/errors.h"
#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

struct RoleRule {
    InputRole role;
    const char* name;
    const char* article;  // "the ID list", but "catalogue" as the kit's messages say
    bool standardInput;   // '-' reads standard input
    bool regularOnly;     // FIFOs and devices refused too
};

const RoleRule& RuleOf(InputRole role) {
    // Static, so the references handed out, and the name InputRoleName returns, outlive the call.
    static const RoleRule kRules[] = {
        {InputRole::Catalogue, "catalogue", "", false, true},
        {InputRole::IdList, "ID list", "the ", true, false},
        {InputRole::ReportFile, "report file", "the ", true, false},
        {InputRole::ImportDocument, "import document", "the ", true, false},
    };
    for (const RoleRule& rule : kRules)
        if (rule.role == role) return rule;
    return kRules[0];  // every role has its row: not reached
}

// Whether a file of `kind` can be read in the role; otherwise throws.
void RequireKind(const InputName& input, FileKind kind) {
    const RoleRule& rule = RuleOf(input.role);
    // Tested before the folder case: a catalogue that is a folder gets this message, an ID list
    // that is one gets the EISDIR text.
    if (rule.regularOnly && kind != FileKind::Regular)
        throw RuntimeFailure("cannot open " + DescribeInput(input) + ": it is " + KindName(kind) +
                             ", not a regular file");
    if (kind == FileKind::Folder)
        throw RuntimeFailure("cannot read " + DescribeInput(input) + ": " + std::strerror(EISDIR));
}

}  // namespace

bool IsStandardInput(const InputName& input) {
    // A catalogue's row has false here, so "-" is then an ordinary path, shown in quotes.
    return RuleOf(input.role).standardInput && input.path == "-";
}

const char* InputRoleName(InputRole role) {
    return RuleOf(role).name;
}

std::string InputNameText(const InputName& input) {
    return IsStandardInput(input) ? "(standard input)" : "'" + VisibleText(input.path) + "'";
}

std::string DescribeInput(const InputName& input) {
    const RoleRule& rule = RuleOf(input.role);
    return std::string(rule.article) + rule.name + " " + InputNameText(input);
}

void CheckInput(const InputName& input) {
    FileStatus status;
    std::string reason;
    if (IsStandardInput(input)) {
        if (!StandardInputStatus(&status, &reason))
            throw RuntimeFailure("cannot read " + DescribeInput(input) + ": " + reason);
    } else if (LookUp(input.path, true, &status, &reason) != Lookup::Found) {
        throw RuntimeFailure("cannot open " + DescribeInput(input) + ": " + reason);
    }
    // Standard input is judged too: a folder redirected into it is refused.
    RequireKind(input, status.kind);
}

bool InputIdentity(const InputName& input, FileStatus* status) {
    std::string reason;
    if (IsStandardInput(input)) return StandardInputStatus(status, &reason);
    // An empty path is answered without a lookup, and the reason for a failure is dropped.
    return !input.path.empty() && LookUp(input.path, true, status, &reason) == Lookup::Found;
}

}  // namespace appdetail::host
