#include "query/json_output.h"

#include <cmath>
#include <ostream>
#include <string>
#include <type_traits>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/record_fields.h"
#include "appdetail/hostkit/report_text.h"
#include "cli/result_names.h"
#include "query/value_text.h"

namespace appdetail::host {
namespace {

template <class Value>
Json Optional(const std::optional<Value>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// JSON has no infinity or NaN (nlohmann writes null for them, like an
// absent value): such a value is a string, "Infinity", "-Infinity", "NaN".
Json Number(const std::optional<double>& value) {
    if (!value) return Json(nullptr);
    if (std::isnan(*value)) return "NaN";
    if (std::isinf(*value)) return *value > 0 ? "Infinity" : "-Infinity";
    return *value;
}

// The members of a record or of a package as the document has them, in
// order: each value under its field's name, a date also as the OLE
// Automation date it came from, under the name + "Value". `put(name, suffix,
// value)` gets a text (std::optional<std::string>: a text value, or a date's
// ISO text), a double as Number forms it (Json), or an integer
// (std::optional of it).
template <class Values, class Fields, class Put>
void ForEachMember(const Values& values, const Fields& fields, Put&& put) {
    hostkit::ForEachField(fields, [&](const auto& field) {
        const auto& value = values.*field.member;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<double>>) {
            if (field.form == hostkit::ValueForm::Date) {
                put(field.name, "", value ? IsoDateFromOleDate(*value) : std::optional<std::string>());
                put(field.name, "Value", Number(value));
            } else {
                put(field.name, "", Number(value));
            }
        } else {
            put(field.name, "", value);
        }
    });
}

Json JsonOf(const Json& value) {
    return value;
}
template <class Value>
Json JsonOf(const std::optional<Value>& value) {
    return Optional(value);
}

template <class Values, class Fields>
void AddFields(Json& json, const Values& values, const Fields& fields) {
    ForEachMember(values, fields, [&](const char* name, const char* suffix, const auto& value) {
        json[std::string(name) + suffix] = JsonOf(value);
    });
}

Json PackageJson(const PackageValues& package) {
    Json json;
    AddFields(json, package, hostkit::kPackageFields<std::string>);
    return json;
}

// What of a record could not be read: never shown as absent data. Only a
// record that has such values carries "unreadable" (a key on every record
// would cost every record its writing).
void AccountJson(Json& json, const ApplicationValues& record, const RecordAccount& account) {
    if (!account.unreadable.empty()) {
        Json unreadable = Json::array();
        for (const UnreadableValue& value : account.unreadable)
            unreadable.push_back(Json{{"column", value.column.empty() ? Json(nullptr) : Json(value.column)},
                                      {"stringId", value.column.empty() ? Json(value.stringId) : Json(nullptr)},
                                      {"reason", value.reason}});
        json["unreadable"] = std::move(unreadable);
    }
    if (record.packagesAsked)
        json["packagesIncomplete"] =
            account.packages == PackageWalk::Complete
                ? Json(nullptr)
                : Json{{"reason", account.packagesReason}, {"timedOut", account.packagesTimedOut}};
}

// With a list of languages, the texts a later language gave: {"Name": "de"}.
// Only a record that has such texts carries "textLanguages".
void TextLanguagesJson(Json& json, const RecordAccount& account, const std::vector<std::string>& later) {
    if (account.textOrigins.empty()) return;
    Json languages = Json::object();
    for (const hostkit::TextOrigin& origin : account.textOrigins)
        if (origin.language >= 1 && origin.language <= later.size())
            languages[origin.field] = later[origin.language - 1];
    json["textLanguages"] = std::move(languages);
}

Json RecordJson(const ApplicationValues& record, const RecordAccount& account, const std::vector<std::string>& later) {
    Json json;
    AddFields(json, record, hostkit::kApplicationFields<std::string>);
    TextLanguagesJson(json, account, later);
    if (record.packagesAsked) {
        // null when GetPackages failed (the catalogue has no package table).
        Json packages = record.packagesResult == S_OK ? Json::array() : Json(nullptr);
        for (const PackageValues& package : record.packages) packages.push_back(PackageJson(package));
        json["Packages"] = std::move(packages);
    }
    AccountJson(json, record, account);
    return json;
}

}  // namespace

std::string JsonText(const Json& document) {
    // Texts are UTF-8 from the kit (a lone surrogate is U+FFFD already);
    // anything else becomes U+FFFD here rather than failing the document.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json ResultJson(HRESULT result) {
    return Json{{"name", ResultName(result)}, {"code", ResultHex(result)}, {"success", SUCCEEDED(result)}};
}

Json MissingDataJson(const MissingData& missing) {
    Json json;
    json["requestId"] = hostkit::FormatGuid(missing.requestId);
    json["clientTag"] = missing.clientTag;
    json["language"] = missing.language;
    json["applications"] = missing.applications;
    json["strings"] = missing.strings;
    json["messages"] = missing.messages;
    json["bytes"] = missing.bytes;
    if (missing.names) json["names"] = MissingNamesJson(*missing.names);
    return json;
}

Json MissingNamesJson(const MissingNames& names) {
    Json applications = Json::array();
    for (const NamedApplication& application : names.applications)
        applications.push_back(Json{{"id", application.id}, {"hasRow", application.hasRow}});
    Json strings = Json::array();
    for (const NamedString& string : names.strings) {
        Json references = Json::array();
        for (const StringReference& reference : string.references)
            references.push_back(Json{{"application", reference.application}, {"field", reference.field}});
        strings.push_back(
            Json{{"id", string.id}, {"references", std::move(references)}, {"moreReferences", string.moreReferences}});
    }
    return Json{{"detailTable", names.detailTable},
                {"tableExists", names.tableExists},
                {"applications", std::move(applications)},
                {"strings", std::move(strings)},
                {"unnamedApplications", names.unnamedApplications},
                {"unnamedStrings", names.unnamedStrings}};
}

namespace {

// The document's keys before "records".
Json HeadJson(const QueryDescription& query, size_t found) {
    Json json;
    json["schemaVersion"] = query.fallbackLanguages.empty() ? kJsonSchemaVersion : kFallbackJsonSchemaVersion;
    json["catalogue"] = Json{{"path", query.cataloguePath.empty() ? Json(nullptr) : Json(query.cataloguePath)},
                             {"sample", query.cataloguePath.empty()},
                             {"detailTable", hostkit::DetailTableName(query.detailTableNumber)}};
    json["language"] = query.language;
    if (!query.fallbackLanguages.empty()) json["fallbackLanguages"] = query.fallbackLanguages;
    json["clientTag"] = query.clientTag;
    json["requested"] = query.requested;
    json["found"] = found;
    return json;
}

Json UnansweredJson(const QueryOutcome& outcome, const UnansweredId& id) {
    return Json{{"id", id.id}, {"position", id.position}, {"reason", outcome.reasons.at(id.reason)}};
}

Json FailuresJson(const FailureSummary& failures) {
    Json counts = Json::array();
    for (const FailureCount& count : failures.counts)
        counts.push_back(Json{{"statement", count.statement},
                              {"stage", count.stage},
                              {"outcome", count.outcome},
                              {"reason", count.reason},
                              {"count", count.count}});
    Json first = Json::array();
    for (const FailureExample& example : failures.first)
        first.push_back(Json{{"statement", example.statement},
                             {"sql", example.sql.empty() ? Json(nullptr) : Json(example.sql)},
                             {"stage", example.stage},
                             {"outcome", example.outcome},
                             {"reason", example.reason}});
    return Json{{"total", failures.total}, {"counts", std::move(counts)}, {"first", std::move(first)}};
}

Json TailHeadJson(const QueryOutcome& outcome);
Json TailEndJson(const QueryOutcome& outcome);

// A later language's query: its own answer, report and failures, apart.
Json FallbackJson(const QueryOutcome& later) {
    Json json;
    json["language"] = later.query.language;
    json["requested"] = later.query.requested;
    json["found"] = later.found;
    json["textsTaken"] = later.textsTaken;
    Json head = TailHeadJson(later);
    for (auto& item : head.items()) json[item.key()] = std::move(item.value());
    Json unanswered = Json::array();
    for (const UnansweredId& id : later.unanswered) unanswered.push_back(UnansweredJson(later, id));
    json["unanswered"] = std::move(unanswered);
    Json end = TailEndJson(later);
    for (auto& item : end.items())
        if (item.key() != "incompletePackages" && item.key() != "readError") json[item.key()] = std::move(item.value());
    return json;
}

// The document's keys after "records", before "unanswered".
Json TailHeadJson(const QueryOutcome& outcome) {
    Json json;
    // All zeros from the call means that nothing was missing.
    json["requestId"] =
        SameGuid(outcome.requestId, GUID{}) ? Json(nullptr) : Json(hostkit::FormatGuid(outcome.requestId));
    json["missingData"] = outcome.missingData ? MissingDataJson(*outcome.missingData) : Json(nullptr);
    json["postedReport"] = outcome.postedReport ? Json{{"applications", outcome.postedReport->applications},
                                                       {"strings", outcome.postedReport->strings},
                                                       {"saved", false},
                                                       {"why", outcome.postedReport->why}}
                                                : Json(nullptr);
    if (!outcome.query.fallbackLanguages.empty()) {
        Json fallback = Json::array();
        for (const QueryOutcome& later : outcome.fallback) fallback.push_back(FallbackJson(later));
        json["fallback"] = std::move(fallback);
    }
    return json;
}

// The document's keys after "unanswered".
Json TailEndJson(const QueryOutcome& outcome) {
    Json json;
    json["unreadableValues"] = outcome.unreadableValues;
    json["incompletePackages"] = outcome.incompletePackages;
    json["failures"] = FailuresJson(outcome.failures);
    json["timedOut"] = outcome.timedOut;
    json["readError"] = outcome.readError.empty() ? Json(nullptr) : Json(outcome.readError);
    json["result"] = ResultJson(outcome.result);
    return json;
}

// The document's keys after "records".
Json TailJson(const QueryOutcome& outcome) {
    Json json = TailHeadJson(outcome);
    Json unanswered = Json::array();
    for (const UnansweredId& id : outcome.unanswered) unanswered.push_back(UnansweredJson(outcome, id));
    json["unanswered"] = std::move(unanswered);
    const Json end = TailEndJson(outcome);
    for (const auto& item : end.items()) json[item.key()] = item.value();
    return json;
}

// An object's members as JsonText writes them inside the document: the
// object's text without its braces and their line breaks.
std::string MembersText(const Json& object) {
    const std::string text = JsonText(object);  // "{\n" members "\n}\n"
    return text.substr(2, text.size() - 5);
}

// True when JsonText writes `text` as it stands between its quotes: printable
// ASCII without a quote or a backslash. Any other text goes through
// nlohmann's own escaping, so that the bytes stay JsonText's.
bool Plain(const std::string& text) {
    for (const char c : text) {
        const auto unit = static_cast<unsigned char>(c);
        if (unit < 0x20 || unit >= 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
}

// The document in three pieces: the head and the opening of "records", each
// record, then the rest (JsonText's indentation, two spaces a level). An
// array item at the document's second level is written as it is formed,
// at its own indentation, in one write from a buffer that keeps its room:
// a record's values straight from the record, what is nested in it by
// nlohmann's serializer set to the record's depth.
class JsonWriter final : public QueryWriter {
    static constexpr unsigned kItemDepth = 4;    // spaces before an item of "records" or "unanswered"
    static constexpr unsigned kMemberDepth = 6;  // before a member of such an item
    // The indentation appended from a run of spaces: a copy, where
    // append(count, ' ') fills unit by unit (about 60 instructions a call,
    // some 20 calls a record).
    static constexpr char kSpaces[] = "      ";
    static_assert(kItemDepth < sizeof kSpaces && kMemberDepth < sizeof kSpaces, "kSpaces holds every depth");

public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}
    void Begin(const QueryDescription& query, size_t found) override {
        later_ = query.fallbackLanguages;
        out_ << "{\n" << MembersText(HeadJson(query, found)) << ",\n  \"records\": [";
    }
    void Record(const ApplicationValues& record, const RecordAccount& account) override {
        StartItem(written_++ == 0);
        line_ += '{';
        members_ = 0;
        ForEachMember(record, hostkit::kApplicationFields<std::string>,
                      [&](const char* name, const char* suffix, const auto& value) {
                          Member(name, suffix);
                          Write(value);
                      });
        // What follows the values is rare or small: formed as the whole
        // document forms it, written at the record's depth.
        if (record.packagesAsked || !account.unreadable.empty() || !account.textOrigins.empty()) {
            Json rest;
            TextLanguagesJson(rest, account, later_);
            if (record.packagesAsked) {
                Json packages = record.packagesResult == S_OK ? Json::array() : Json(nullptr);
                for (const PackageValues& package : record.packages) packages.push_back(PackageJson(package));
                rest["Packages"] = std::move(packages);
            }
            AccountJson(rest, record, account);
            for (const auto& item : rest.items()) {
                Member(item.key().c_str());
                Nested(item.value());
            }
        }
        line_ += '\n';
        line_.append(kSpaces, kItemDepth);
        line_ += '}';
        Flush();
    }
    void End(const QueryOutcome& outcome) override {
        out_ << (written_ == 0 ? "]" : "\n  ]") << ",\n" << MembersText(TailHeadJson(outcome)) << ",\n";
        // Each unanswered ID as it is formed: a million of them cost no more
        // memory than one.
        out_ << "  \"unanswered\": [";
        for (size_t i = 0; i < outcome.unanswered.size(); ++i) {
            StartItem(i == 0);
            serializer_.dump(UnansweredJson(outcome, outcome.unanswered[i]), true, false, 2, kItemDepth);
            Flush();
        }
        out_ << (outcome.unanswered.empty() ? "]" : "\n  ]") << ",\n" << MembersText(TailEndJson(outcome)) << "\n}\n";
    }

private:
    // An array item at the document's second level, after a comma unless first.
    void StartItem(bool first) {
        line_.assign(first ? "\n" : ",\n");
        line_.append(kSpaces, kItemDepth);
    }
    // A member's name (the program's own keys, printable ASCII: written as
    // they stand), after a comma unless first.
    void Member(const char* name, const char* suffix = "") {
        line_ += members_++ == 0 ? "\n" : ",\n";
        line_.append(kSpaces, kMemberDepth);
        line_ += '"';
        line_ += name;
        line_ += suffix;
        line_ += "\": ";
    }
    void Write(const Json& value) { Nested(value); }
    void Write(const std::optional<std::string>& text) {
        if (text)
            String(*text);
        else
            line_ += "null";
    }
    template <class Integer>
    void Write(const std::optional<Integer>& number) {
        if (number)
            line_ += std::to_string(+*number);
        else
            line_ += "null";
    }
    void String(const std::string& text) {
        if (!Plain(text)) {
            Nested(Json(text));
            return;
        }
        line_ += '"';
        line_ += text;
        line_ += '"';
    }
    // A value as JsonText writes it at a member's depth.
    void Nested(const Json& value) { serializer_.dump(value, true, false, 2, kMemberDepth); }
    void Flush() { out_.write(line_.data(), static_cast<std::streamsize>(line_.size())); }

    std::ostream& out_;
    std::vector<std::string> later_;  // the later languages, for the texts they gave
    size_t written_ = 0;
    size_t members_ = 0;
    std::string line_;
    // JsonText's own serializer, appending to line_.
    nlohmann::detail::serializer<Json> serializer_{nlohmann::detail::output_adapter<char, std::string>(line_), ' ',
                                                   Json::error_handler_t::replace};
};

}  // namespace

Json QueryJson(const QueryOutcome& outcome, const std::vector<ApplicationValues>& records,
               const std::vector<RecordAccount>& accounts) {
    Json json = HeadJson(outcome.query, records.size());
    Json array = Json::array();
    for (size_t i = 0; i < records.size(); ++i)
        array.push_back(RecordJson(records[i], i < accounts.size() ? accounts[i] : RecordAccount{},
                                   outcome.query.fallbackLanguages));
    json["records"] = std::move(array);
    const Json tail = TailJson(outcome);
    for (const auto& item : tail.items()) json[item.key()] = item.value();
    return json;
}

std::unique_ptr<QueryWriter> JsonQueryWriter(std::ostream& out) {
    return std::make_unique<JsonWriter>(out);
}

}  // namespace appdetail::host
