/*
 * Builds the text that tells how a query fell short, testing the outcome's shortfalls in a fixed
 * order and joining the parts found with "; ". Reasons and languages pass through VisibleText with
 * a bound on their length. Each fallback outcome that is not whole goes through the same function
 * again.
 */
#include "query/outcome_line.h"

#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

constexpr size_t kQuoted = 200;  // of a reason, in units shown

// The separator precedes a part only when the line already holds one: "a", then "b", gives "a; b".
void Add(std::string& line, const std::string& part) {
    line += (line.empty() ? "" : "; ") + part;
}

}  // namespace

std::string QueryFailureLine(const QueryOutcome& outcome) {
    if (outcome.Whole()) return std::string();
    std::string line;
    if (!outcome.unanswered.empty()) {
        std::string part = std::to_string(outcome.unanswered.size()) + " of " +
                           std::to_string(outcome.query.requested) + " IDs unanswered, ";
        // After a time-out the limit is named instead of the first ID's reason.
        if (outcome.timedOut)
            part += "the time limit of " + std::to_string(outcome.query.timeLimitSeconds) + " s ran out";
        else
            part += "the first because: " + VisibleText(outcome.reasons.at(outcome.unanswered.front().reason), kQuoted);
        Add(line, part);
    }
    if (outcome.unreadableValues > 0) Add(line, std::to_string(outcome.unreadableValues) + " values unreadable");
    // The limit is named here only if no unanswered IDs made the part above name it.
    if (outcome.incompletePackages > 0)
        Add(line, std::to_string(outcome.incompletePackages) + " package lists incomplete" +
                      (outcome.timedOut && outcome.unanswered.empty()
                           ? ", the time limit of " + std::to_string(outcome.query.timeLimitSeconds) + " s ran out"
                           : std::string()));
    if (outcome.postedReport)
        Add(line, "the report the module posted is not what the catalogue lacks, and is not saved");
    if (outcome.unaccounted) {
        std::string part = "statements failed that no ID accounts for";
        if (!outcome.failures.first.empty())
            part += ", the first because: " + VisibleText(outcome.failures.first.front().reason, kQuoted);
        Add(line, part);
    }
    if (!outcome.readError.empty()) Add(line, VisibleText(outcome.readError, kQuoted));
    // Whole() counts fallbacks too, so this part may stand alone in the line.
    for (const QueryOutcome& later : outcome.fallback)
        if (!later.Whole())
            Add(line, "in the fallback query in " + VisibleText(later.query.language, kQuoted) + ": " +
                          QueryFailureLine(later));
    return line;
}

}  // namespace appdetail::host
