#include "query/json_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A date's ISO text (null where the value is no date) and a double as
// Number forms it, as ForEachMember hands them out.
struct DateText {
    const std::optional<double>& value;
};
struct NumberValue {
    const std::optional<double>& value;
};

// The members of a record or of a package as the document has them, in
// order: each value under its field's name, a date also as the OLE
// Automation date it came from, under the name + "Value". `put(name, suffix,
// value)` gets a text (std::optional<std::string>), a date's ISO text
// (DateText), a double (NumberValue), or an integer (std::optional of it).
template <class Values, class Fields, class Put>
void ForEachMember(const Values& values, const Fields& fields, Put&& put) {
    hostkit::ForEachField(fields, [&](const auto& field) {
        const auto& value = values.*field.member;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<double>>) {
            if (field.form == hostkit::ValueForm::Date) {
                put(field.name, "", DateText{value});
                put(field.name, "Value", NumberValue{value});
            } else {
                put(field.name, "", NumberValue{value});
            }
        } else {
            put(field.name, "", value);
        }
    });
}

Json JsonOf(const DateText& date) {
    return Optional(date.value ? IsoDateFromOleDate(*date.value) : std::optional<std::string>());
}
Json JsonOf(const NumberValue& number) {
    return Number(number.value);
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

// Whether a byte stands in JsonText's output as it is: printable ASCII
// other than a quote and a backslash.
bool PlainByte(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\';
}

#if defined(__SSE2__)
// The same for the first `lanes` (16 or 8) of a block's bytes: signed, a
// byte of 0x80 and above is below 0x20.
bool PlainLanes(__m128i block, int lanes) {
    const __m128i printable =
        _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(0x1f)), _mm_cmplt_epi8(block, _mm_set1_epi8(0x7f)));
    const __m128i escaped =
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
    const int mask = (1 << lanes) - 1;
    return (_mm_movemask_epi8(_mm_andnot_si128(escaped, printable)) & mask) == mask;
}
#endif

// True when JsonText writes `text` as it stands between its quotes. Any
// other text goes through nlohmann's own escaping, so that the bytes stay
// JsonText's. Sixteen bytes at a time where SSE2 is there (every x86-64),
// the last block ending where the text ends (a byte judged twice is judged
// alike), a text of eight to fifteen bytes as its first eight and its last
// eight.
bool Plain(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
#if defined(__SSE2__)
    const auto block = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
    const auto half = [&](size_t at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at)); };
    if (size >= 16) {
        for (size_t at = 0;; at += 16) {
            if (size - at < 16) at = size - 16;
            if (!PlainLanes(block(at), 16)) return false;
            if (size - at == 16) return true;
        }
    }
    if (size >= 8) return PlainLanes(half(0), 8) && PlainLanes(half(size - 8), 8);
#endif
    for (size_t i = 0; i < size; ++i)
        if (!PlainByte(bytes[i])) return false;
    return true;
}

// The text of one array item as it is formed, kept from one item to the
// next; nlohmann's serializer writes into it as well.
class ItemText final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    void write_character(char c) override { Put(&c, 1); }
    void write_characters(const char* text, size_t count) override { Put(text, count); }

    // Inline at every call: most counts are known where it is called.
    [[gnu::always_inline]] void Put(const char* text, size_t count) {
        if (room_.size() - size_ < count) Grow(count);
        std::memcpy(room_.data() + size_, text, count);
        size_ += count;
    }
    template <size_t N>
    void Put(const char (&text)[N]) {
        Put(text, N - 1);
    }
    [[gnu::always_inline]] void Put(char c) { Put(&c, 1); }
    [[gnu::always_inline]] void Put(std::string_view text) { Put(text.data(), text.size()); }
    void Clear() { size_ = 0; }
    const char* data() const { return room_.data(); }
    size_t size() const { return size_; }

private:
    [[gnu::noinline]] void Grow(size_t count) {
        room_.resize(std::max({2 * room_.size(), size_ + count, size_t{1024}}));
    }

    std::vector<char> room_;
    size_t size_ = 0;
};

// The document in three pieces: the head and the opening of "records", each
// record, then the rest (JsonText's indentation, two spaces a level). An
// array item at the document's second level is written as it is formed,
// at its own indentation, in one write from a buffer that keeps its room:
// a record's values straight from the record, each after its key as one
// piece formed once (the field tables fix the keys and their order), what
// is nested in it by nlohmann's serializer set to the record's depth.
class JsonWriter final : public QueryWriter {
    static constexpr unsigned kItemDepth = 4;    // spaces before an item of "records" or "unanswered"
    static constexpr unsigned kMemberDepth = 6;  // before a member of such an item
    // The indentation appended from a run of spaces: a copy, where
    // append(count, ' ') fills unit by unit.
    static constexpr char kSpaces[] = "      ";
    static_assert(kItemDepth < sizeof kSpaces && kMemberDepth < sizeof kSpaces, "kSpaces holds every depth");

public:
    explicit JsonWriter(std::ostream& out) : out_(out) {
        // Each member of a record after the one before it, in ForEachMember's
        // order: ",\n      \"Name\": " (the first without its comma).
        ForEachMember(
            ApplicationValues(), hostkit::kApplicationFields<std::string>,
            [&](const char* name, const char* suffix, const auto&) {
                recordKeys_.push_back(",\n" + std::string(kSpaces, kMemberDepth) + '"' + name + suffix + "\": ");
            });
    }
    void Begin(const QueryDescription& query, size_t found) override {
        later_ = query.fallbackLanguages;
        out_ << "{\n" << MembersText(HeadJson(query, found)) << ",\n  \"records\": [";
    }
    void Record(const ApplicationValues& record, const RecordAccount& account) override {
        StartItem(written_++ == 0);
        item_->Put('{');
        members_ = 0;
        ForEachMember(record, hostkit::kApplicationFields<std::string>,
                      [&](const char*, const char*, const auto& value) {
                          const std::string& key = recordKeys_[members_];
                          item_->Put(std::string_view(key).substr(members_++ == 0 ? 1 : 0));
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
        item_->Put('\n');
        item_->Put(kSpaces, kItemDepth);
        item_->Put('}');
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
        item_->Clear();
        item_->Put(first ? std::string_view("\n") : std::string_view(",\n"));
        item_->Put(kSpaces, kItemDepth);
    }
    // A member's name (the program's own keys, printable ASCII: written as
    // they stand), after a comma unless first.
    void Member(const char* name) {
        item_->Put(members_++ == 0 ? std::string_view("\n") : std::string_view(",\n"));
        item_->Put(kSpaces, kMemberDepth);
        item_->Put('"');
        item_->Put(std::string_view(name));
        item_->Put("\": ");
    }
    void Write(const std::optional<std::string>& text) {
        if (!text) return item_->Put("null");
        if (!Plain(*text)) return Nested(Json(*text));
        item_->Put('"');
        item_->Put(*text);
        item_->Put('"');
    }
    // A date's ISO text needs no escaping.
    void Write(const DateText& date) {
        char text[kMostIsoDateBytes];
        const char* const end = date.value ? WriteIsoDate(*date.value, text) : text;
        if (end == text) return item_->Put("null");
        item_->Put('"');
        item_->Put(text, static_cast<size_t>(end - text));
        item_->Put('"');
    }
    // A finite double as nlohmann's serializer writes it (its own shortest
    // form, the same call); anything else as Number spells it.
    void Write(const NumberValue& number) {
        if (!number.value || !std::isfinite(*number.value)) return Nested(Number(number.value));
        std::array<char, 64> text;
        const char* const end = nlohmann::detail::to_chars(text.data(), text.data() + text.size(), *number.value);
        item_->Put(text.data(), static_cast<size_t>(end - text.data()));
    }
    template <class Integer>
    void Write(const std::optional<Integer>& number) {
        if (!number) return item_->Put("null");
        char text[24];
        const auto written = std::to_chars(text, text + sizeof text, +*number);
        item_->Put(text, static_cast<size_t>(written.ptr - text));
    }
    // A value as JsonText writes it at a member's depth.
    void Nested(const Json& value) { serializer_.dump(value, true, false, 2, kMemberDepth); }
    void Flush() { out_.write(item_->data(), static_cast<std::streamsize>(item_->size())); }

    std::ostream& out_;
    std::vector<std::string> later_;  // the later languages, for the texts they gave
    std::vector<std::string> recordKeys_;
    size_t written_ = 0;
    size_t members_ = 0;
    std::shared_ptr<ItemText> item_ = std::make_shared<ItemText>();
    // JsonText's own serializer, writing into item_.
    nlohmann::detail::serializer<Json> serializer_{item_, ' ', Json::error_handler_t::replace};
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
