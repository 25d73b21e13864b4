/*
 * Turns a query's records, their accounts and its outcome into aligned lines of text. `TextWriter`
 * passes its calls on to free functions: a head with the counts, a block for each record, then a
 * tail with the missing data, the later languages' queries, the failures and the result. A
 * record's fields go through `Shown`, which picks the wording by value type and field form, and
 * come out through `Line`. Everything goes straight to the stream; the writer keeps only the list
 * of later languages between calls.
 */
#include "query/text_output.h"

#include <iomanip>
#include <string>
#include <type_traits>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/record_fields.h"
#include "appdetail/hostkit/report_text.h"
#include "cli/result_names.h"
#include "cli/visible_text.h"
#include "query/value_text.h"
#include "report/missing_names.h"

namespace appdetail::host {
namespace {

// A minimum, not a limit: a label of 14 characters or more is neither cut nor set apart from its
// value.
constexpr int kLabelWidth = 14;
constexpr size_t kIdsPerLine = 10;
// How the text output shows a value that is not there, one way each (and
// so the help says: TextOutputAbsenceRules): a value the record
// lacks (its getter answered E_FAIL), an empty text (a NULL text column
// reads as one), and a package's empty Language, which means every language.
constexpr const char* kAbsent = "(absent)";
constexpr const char* kEmpty = "(empty)";
constexpr const char* kEveryLanguage = "(every language)";

// "label         value", the label padded so that values line up.
void Line(std::ostream& out, const std::string& indent, const std::string& label, const std::string& value) {
    // `setw` holds for the label alone, while `left` stays set on the stream afterwards.
    out << indent << std::left << std::setw(kLabelWidth) << label << value << "\n";
}

std::string Text(const std::optional<std::string>& text) {
    if (!text) return kAbsent;
    // Catalogue text may hold a newline or an escape sequence: shown
    // visibly, it cannot forge a line or move the cursor.
    return text->empty() ? kEmpty : VisibleText(*text);
}

template <class Value>
std::string Number(const std::optional<Value>& value) {
    return value ? std::to_string(*value) : kAbsent;
}

// A number outside the range of OLE dates is still shown, as "not a date (...)" with the raw
// value, so that it is not mistaken for an absent one.
std::string Date(const std::optional<double>& date) {
    if (!date) return kAbsent;
    std::optional<std::string> iso = IsoDateFromOleDate(*date);
    return iso ? *iso : "not a date (" + ShortestNumber(*date) + ")";
}

// An empty unit counts as no unit here, not as "(empty)". With the unit EUR a price of 4.99 gives
// "4.99 EUR" and a missing price "(absent), unit EUR"; without a unit they give "4.99" and
// "(absent)".
std::string Price(const std::optional<double>& price, const std::optional<std::string>& unit) {
    const bool hasUnit = unit && !unit->empty();
    const std::string shownUnit = hasUnit ? VisibleText(*unit) : std::string();
    if (!price) return hasUnit ? std::string(kAbsent) + ", unit " + shownUnit : kAbsent;
    return hasUnit ? ShortestNumber(*price) + " " + shownUnit : ShortestNumber(*price);
}

std::string Size(const std::optional<int64_t>& bytes) {
    if (!bytes) return kAbsent;
    // Below 1 KiB `HumanSize` already gives the exact count, so adding it again would repeat it.
    // 1536 passes this test and becomes "1.5 KiB (1536 bytes)"; the bounds must match those in
    // `HumanSize`.
    if (*bytes > -1024 && *bytes < 1024) return HumanSize(*bytes);
    return HumanSize(*bytes) + " (" + std::to_string(*bytes) + " bytes)";
}

// A value as its field's form shows it; an amount with the record's unit.
template <class Field, class Values>
std::string Shown(const Field& field, const Values& values) {
    // `member` is a pointer to member, so one template serves both records and packages. The
    // value's type picks the branch at compile time; `form` then tells apart, at run time, values
    // that share a type, such as dates and amounts.
    const auto& value = values.*field.member;
    using Value = typename Field::ValueType;
    if constexpr (std::is_same_v<Value, std::string>) {
        // Must be decided at compile time: comparing with a member pointer of `PackageValues`
        // would not compile for another record type. An absent language falls through to `Text`
        // and stays "(absent)"; only one that is there but empty means every language.
        if constexpr (std::is_same_v<Values, PackageValues>) {
            if (field.member == &PackageValues::language && value && value->empty()) return kEveryLanguage;
        }
        return Text(value);
    } else if constexpr (std::is_same_v<Value, double>) {
        if (field.form == hostkit::ValueForm::Date) return Date(value);
        // Only an application record has `priceUnit`, so this branch has to vanish when packages
        // are instantiated. An amount in a package would be shown as a plain number.
        if constexpr (std::is_same_v<Values, ApplicationValues>) {
            if (field.form == hostkit::ValueForm::Amount) return Price(value, values.priceUnit);
        }
        return value ? ShortestNumber(*value) : kAbsent;
    } else if constexpr (std::is_same_v<Value, int64_t>) {
        return field.form == hostkit::ValueForm::Bytes ? Size(value) : Number(value);
    } else {
        return Number(value);
    }
}

std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Tells three cases apart: a walk that stopped early, a GetPackages call that did not answer S_OK,
// and a full list, which may be empty. The incomplete case comes first and does not return, so the
// packages read before the walk stopped are still listed below its line.
void WritePackages(std::ostream& out, const ApplicationValues& record, const RecordAccount& account) {
    if (account.packages == PackageWalk::Incomplete) {
        // Never "none" or "no package table": the walk did not get there.
        Line(out, "  ", "Packages",
             "incomplete: " + std::to_string(record.packages.size()) + " read, then " +
                 VisibleText(account.packagesReason));
    } else if (record.packagesResult != S_OK) {
        Line(out, "  ", "Packages",
             "unavailable: GetPackages answered " + DescribeResult(record.packagesResult) + " (no package table)");
        return;
    } else {
        Line(out, "  ", "Packages", record.packages.empty() ? "none" : std::to_string(record.packages.size()));
    }
    size_t number = 0;
    for (const PackageValues& package : record.packages) {
        // The number stands only on the package's first line; the other lines get as many spaces,
        // so the labels stay aligned when the number grows from "9. " to "10. ".
        const std::string first = "    " + std::to_string(++number) + ". ";
        const std::string indent(first.size(), ' ');
        bool firstLine = true;
        hostkit::ForEachFieldByLine(hostkit::kPackageFields<std::string>, [&](const auto& field) {
            Line(out, firstLine ? first : indent, field.label, Shown(field, package));
            firstLine = false;
        });
    }
}

void WriteUnreadable(std::ostream& out, const RecordAccount& account) {
    // An empty column name marks a text that is known by its string ID instead. The fields
    // themselves show "(absent)" for such values, so these lines are what tells unreadable from
    // truly lacking.
    for (const UnreadableValue& value : account.unreadable)
        Line(out, "  ", "Unreadable",
             (value.column.empty() ? "the text of string " + std::to_string(value.stringId)
                                   : "column " + VisibleText(value.column)) +
                 " (shown absent above): " + VisibleText(value.reason));
}

// " (from de)" for a text a later language of the list gave; "" otherwise.
std::string Origin(const char* field, const RecordAccount& account, const std::vector<std::string>& later) {
    // `origin.language` counts the later languages from 1, so 1 means `later[0]`; 0 or a number
    // past the list gives no note. The field name is made a string so that characters are
    // compared, not addresses.
    for (const hostkit::TextOrigin& origin : account.textOrigins)
        if (origin.field == std::string(field) && origin.language >= 1 && origin.language <= later.size())
            return " (from " + VisibleText(later[origin.language - 1]) + ")";
    return std::string();
}

void WriteRecord(std::ostream& out, const ApplicationValues& record, const RecordAccount& account,
                 const std::vector<std::string>& later) {
    out << "Application " << Number(record.applicationId) << "\n";
    hostkit::ForEachFieldByLine(hostkit::kApplicationFields<std::string>, [&](const auto& field) {
        Line(out, "  ", field.label,
             account.textOrigins.empty() ? Shown(field, record)
                                         : Shown(field, record) + Origin(field.name, account, later));
    });
    WriteUnreadable(out, account);
    // Without this test a query that never asked for packages would print a Packages line, as if
    // the record had been found to have none.
    if (record.packagesAsked) WritePackages(out, record, account);
}

// IDs, ten to a line, the lines after the first aligned under it.
void IdLines(std::ostream& out, const std::string& label, const std::vector<int32_t>& ids) {
    if (ids.empty()) {
        Line(out, "  ", label, "none");
        return;
    }
    std::string row;
    std::string current = label;
    for (size_t i = 0; i < ids.size(); ++i) {
        row += (row.empty() ? "" : ", ") + std::to_string(ids[i]);
        // A line goes out after ten IDs or at the last one. With twelve IDs the first line carries
        // the label, ten IDs and a closing comma; the second has an empty label, padded to the
        // same width, and the last two IDs.
        if ((i + 1) % kIdsPerLine == 0 || i + 1 == ids.size()) {
            Line(out, "  ", current, row + (i + 1 == ids.size() ? "" : ","));
            row.clear();
            current.clear();
        }
    }
}

void WriteUnanswered(std::ostream& out, const QueryOutcome& outcome) {
    if (outcome.unanswered.empty()) return;
    out << "\nUnanswered: " << Plural(outcome.unanswered.size(), "application ID", "application IDs")
        << ", neither found nor reported missing (a statement failed)";
    if (outcome.timedOut) out << "; the time limit of " << outcome.query.timeLimitSeconds << " s ran out";
    out << "\n";
    // Each ID refers to its text in `outcome.reasons` rather than holding it. `at` throws when the
    // reference has no entry, so the two must be filled together.
    for (const UnansweredId& id : outcome.unanswered)
        Line(out, "  ", std::to_string(id.id), VisibleText(outcome.reasons.at(id.reason)));
}

void WriteFailures(std::ostream& out, const FailureSummary& failures) {
    if (failures.total == 0) return;
    out << "\nFailed statements: " << failures.total << "\n";
    for (const FailureCount& count : failures.counts)
        out << "  " << count.count << " x " << count.statement << ", " << count.stage << ", " << count.outcome << ": "
            << VisibleText(count.reason) << "\n";
    for (size_t i = 0; i < failures.first.size(); ++i) {
        const FailureExample& example = failures.first[i];
        // Both prefixes are 13 characters wide, which lines the later examples up under the first.
        // An example without SQL text is named by its statement and stage instead.
        out << (i == 0 ? "  the first: " : "             ")
            << (example.sql.empty() ? example.statement + " (" + example.stage + ")" : VisibleText(example.sql))
            << "\n";
    }
}

void WritePostedReport(std::ostream& out, const QueryOutcome& outcome) {
    if (!outcome.postedReport) return;
    const PostedReport& report = *outcome.postedReport;
    out << "\nReport as posted, not saved: " << VisibleText(report.why) << "\n";
    IdLines(out, "Applications", report.applications);
    IdLines(out, "Strings", report.strings);
}

}  // namespace

// Serves the first query and each later language's query alike. The names are optional: without
// them the block ends after the two ID lists.
void WriteMissingDataText(std::ostream& out, const MissingData& missing) {
    out << "Missing data: " << Plural(missing.applications.size(), "application", "applications") << ", "
        << Plural(missing.strings.size(), "string", "strings") << ", reported in "
        << Plural(missing.messages, "message", "messages") << " (" << missing.bytes << " bytes)\n";
    Line(out, "  ", "Request ID", hostkit::FormatGuid(missing.requestId));
    Line(out, "  ", "Client tag", std::to_string(missing.clientTag));
    Line(out, "  ", "Language", missing.language.empty() ? kEmpty : VisibleText(missing.language));
    IdLines(out, "Applications", missing.applications);
    IdLines(out, "Strings", missing.strings);
    if (!missing.names) return;
    const std::vector<std::string> lines = MissingNameLines(*missing.names);
    // Only the first name line is labelled; the empty label keeps the rest in the value column.
    for (size_t i = 0; i < lines.size(); ++i) Line(out, "  ", i == 0 ? "Stands for" : "", lines[i]);
}

namespace {

// ", then de, en-US for texts it lacks" with a list of languages.
std::string LaterLanguagesText(const QueryDescription& query) {
    if (query.fallbackLanguages.empty()) return std::string();
    std::string text = ", then ";
    for (size_t i = 0; i < query.fallbackLanguages.size(); ++i)
        text += (i == 0 ? "" : ", ") + VisibleText(query.fallbackLanguages[i]);
    return text + " for the texts it lacks";
}

void WriteQueryHead(std::ostream& out, const QueryDescription& query, size_t found) {
    out << "Query: " << Plural(query.requested, "application ID", "application IDs") << " in "
        << (query.language.empty() ? "(empty language)" : VisibleText(query.language)) << LaterLanguagesText(query)
        << ", from "
        << (query.cataloguePath.empty() ? "the built-in sample catalogue"
                                        : "catalogue " + VisibleText(query.cataloguePath))
        << ", table " << hostkit::DetailTableName(query.detailTableNumber) << "\n";
    out << "Found: " << found << " of " << query.requested << "\n";
}

// A later language's query, apart from the first's: what it was asked, the
// texts it gave, what it posted and what of it failed.
void WriteFallbackQuery(std::ostream& out, const QueryOutcome& later) {
    // `later` is a full outcome of its own, so the helpers used for the first query's tail work on
    // it unchanged. Its counts are printed here and not added to those of the first query.
    out << "\nFallback query in " << VisibleText(later.query.language) << ": "
        << Plural(later.query.requested, "application ID", "application IDs") << " whose texts were missing, "
        << Plural(later.textsTaken, "text", "texts") << " taken from it; result " << DescribeResult(later.result)
        << "; what it posted is its own, never part of the report above\n";
    if (later.missingData) {
        WriteMissingDataText(out, *later.missingData);
    } else {
        out << "Missing data: none\n";
    }
    WritePostedReport(out, later);
    WriteUnanswered(out, later);
    if (later.unreadableValues > 0)
        out << "\nUnreadable: " << Plural(later.unreadableValues, "value", "values") << "\n";
    WriteFailures(out, later.failures);
}

// The later languages' blocks come right after the first query's report, so the unanswered IDs,
// unreadable values and failures printed after them are the first query's again.
void WriteQueryTail(std::ostream& out, const QueryOutcome& outcome) {
    out << "\n";
    if (outcome.missingData) {
        WriteMissingDataText(out, *outcome.missingData);
    } else {
        out << "Missing data: none\n";
    }
    WritePostedReport(out, outcome);
    for (const QueryOutcome& later : outcome.fallback) WriteFallbackQuery(out, later);
    WriteUnanswered(out, outcome);
    if (outcome.unreadableValues > 0)
        out << "\nUnreadable: " << Plural(outcome.unreadableValues, "value", "values")
            << " of the records above could not be read (shown absent, but not missing)\n";
    if (outcome.incompletePackages > 0)
        out << "\nIncomplete: the package lists of " << Plural(outcome.incompletePackages, "record", "records")
            << " above fell short\n";
    WriteFailures(out, outcome.failures);
    if (!outcome.readError.empty()) out << "\nRead error: " << VisibleText(outcome.readError) << "\n";
    out << "\nResult: " << DescribeResult(outcome.result);
    // S_DATA_MISSING is called a success only when the query was answered whole. Otherwise the
    // code is given as the module's answer alone, since the parts that failed are listed above and
    // the code does not speak for them.
    if (outcome.result == S_DATA_MISSING && outcome.Whole())
        out << ", a success: the catalogue lacks the data listed above";
    else if (!outcome.Whole())
        out << " as the module answered; the query is not answered whole (see above)";
    out << "\n";
}

class TextWriter final : public QueryWriter {
public:
    explicit TextWriter(std::ostream& out) : out_(out) {}
    void Begin(const QueryDescription& query, size_t found) override {
        // Copied because `Record` needs the names after `Begin` has returned. `Begin` has to come
        // first: with an empty list `Origin` finds no language and the "(from ...)" notes are left
        // out.
        later_ = query.fallbackLanguages;
        WriteQueryHead(out_, query, found);
    }
    void Record(const ApplicationValues& record, const RecordAccount& account) override {
        out_ << "\n";
        WriteRecord(out_, record, account, later_);
    }
    void End(const QueryOutcome& outcome) override { WriteQueryTail(out_, outcome); }

private:
    // Held by reference, so the stream has to outlive the writer, also the one `TextQueryWriter`
    // hands out.
    std::ostream& out_;
    std::vector<std::string> later_;  // the later languages, for the texts they gave
};

}  // namespace

void WriteQueryText(std::ostream& out, const QueryOutcome& outcome, const std::vector<ApplicationValues>& records,
                    const std::vector<RecordAccount>& accounts) {
    TextWriter writer(out);
    writer.Begin(outcome.query, records.size());
    // `accounts` may be shorter than `records`, or empty; a record without one gets a default
    // account.
    for (size_t i = 0; i < records.size(); ++i)
        writer.Record(records[i], i < accounts.size() ? accounts[i] : RecordAccount{});
    writer.End(outcome);
}

std::string TextOutputAbsenceRules() {
    // Built from the same constants the output uses, so the help follows when a wording changes.
    return std::string("  Text output shows a value a record lacks (its getter answered E_FAIL) as ") + kAbsent +
           ", an empty text\n  (a NULL text column reads as one) as " + kEmpty +
           ", and a package's empty Language, for every language,\n  as " + kEveryLanguage + ".\n";
}

std::unique_ptr<QueryWriter> TextQueryWriter(std::ostream& out) {
    return std::make_unique<TextWriter>(out);
}

}  // namespace appdetail::host
