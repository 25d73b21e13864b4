/*
 * Turns a document's text into rows of stored values while remembering the line of each key, so
 * that a refusal can say where. Parse runs the JSON library over a LineCountingIterator, and its
 * callback records keys and row braces in Lines while the library builds the value.
 * ReadCatalogueDocument then checks the root and calls ReadTable for each table, which pairs the
 * rows of the value with the recorded ones by position. Repeated keys must be caught during the
 * parse, since the finished object keeps a key only once.
 */
#include "catalogue/document_reader.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "catalogue/document_values.h"

namespace appdetail::host {
namespace {

using Json = nlohmann::ordered_json;

// Walks the text for the parser, counting the line breaks it has passed,
// so that each event of the parse knows its line.
class LineCountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The counter is the caller's and shared by copies, because the parser takes its iterators by
    // value; it must outlive them. Only one copy may walk the text, or its line breaks would be
    // counted twice.
    LineCountingIterator(const char* at, size_t* line) : at_(at), line_(line) {}
    reference operator*() const { return *at_; }
    LineCountingIterator& operator++() {
        // A break counts once it is passed, so it still belongs to the line it ends.
        if (*at_ == '\n') ++*line_;
        ++at_;
        return *this;
    }
    LineCountingIterator operator++(int) {
        LineCountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const LineCountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const LineCountingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    size_t* line_;
};

// The lines of what the checks below may have to name: the root's keys,
// and each row's opening brace and keys. Depths as the parser counts them:
// the root object 0, its keys and the tables 1, rows 2, row keys 3.
struct SeenRow {
    size_t line = 0;
    std::vector<std::pair<std::string, size_t>> keys;  // and their lines, in the document's order
};

struct Lines {
    size_t root = 1;
    std::map<std::string, size_t> rootKeys;
    std::string table;                                // the root key being read
    std::map<std::string, std::vector<SeenRow>> rows;  // by root key
};

Json Parse(const std::string& text, Lines* lines) {
    size_t line = 1;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start && depth == 0) lines->root = line;
        if (event == Json::parse_event_t::key && depth == 1) {
            const std::string& key = parsed.get_ref<const std::string&>();
            // A DocumentError thrown in the callback passes both handlers below, since it is a
            // std::runtime_error and no Json::exception.
            if (!lines->rootKeys.emplace(key, line).second) throw DocumentError(line, "\"" + key + "\" twice");
            lines->table = key;
        }
        // An object used as a value, such as {"blob": ...}, opens at depth 3 and has its key at
        // depth 4, so it is taken neither for a row nor for a row's key.
        if (event == Json::parse_event_t::object_start && depth == 2) {
            lines->rows[lines->table].emplace_back();
            lines->rows[lines->table].back().line = line;
        }
        if (event == Json::parse_event_t::key && depth == 3 && !lines->rows[lines->table].empty()) {
            const std::string& key = parsed.get_ref<const std::string&>();
            SeenRow& row = lines->rows[lines->table].back();
            for (const auto& [seen, at] : row.keys)
                if (seen == key) throw DocumentError(line, "\"" + key + "\" twice in one row");
            row.keys.emplace_back(key, line);
        }
        // Answering false would drop the value from the result, and the rows would no longer match
        // the recorded ones.
        return true;
    };
    try {
        return Json::parse(LineCountingIterator(text.data(), &line), LineCountingIterator(text.data() + text.size(), &line),
                           callback);
    } catch (const Json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ...":
        // the parser's own line and column, and its reason.
        const std::string what = e.what();
        const size_t at = what.find(" at line ");
        const size_t comma = what.find(", column ", at == std::string::npos ? 0 : at);
        const size_t colon = what.find(": ", comma == std::string::npos ? 0 : comma);
        // A message in another form is passed on whole, with the line counted here.
        if (at == std::string::npos || comma == std::string::npos || colon == std::string::npos)
            throw DocumentError(line, what);
        const size_t parsedLine = std::strtoul(what.c_str() + at + 9, nullptr, 10);
        throw DocumentError(parsedLine > 0 ? parsedLine : line, what.substr(colon + 2),
                            what.substr(comma + 9, colon - comma - 9));
    } catch (const Json::exception& e) {
        // Other errors of the library, such as a number out of range, don't give a line in this
        // form, so the counted one is used.
        throw DocumentError(line, e.what());
    }
}

std::vector<DocumentRow> ReadTable(const Json& rows, const CatalogueTable& table, const std::vector<SeenRow>& lines,
                                   size_t keyLine) {
    const std::string tableKey = table.key;
    if (!rows.is_array()) throw DocumentError(keyLine, "\"" + tableKey + "\" is a list of rows ([...])");
    std::vector<DocumentRow> read;
    size_t objects = 0;
    for (const Json& row : rows) {
        // Each earlier row was an object, or the loop would have ended, so `objects` is also this
        // row's index in `lines`.
        if (!row.is_object() || objects >= lines.size())
            throw DocumentError(keyLine, "\"" + tableKey + "\" holds a row that is no object ({...})");
        const SeenRow& seen = lines[objects++];
        // An unknown key first: a misspelt column is named as such.
        for (const auto& [key, line] : seen.keys) {
            bool known = false;
            for (const CatalogueColumn& column : table.columns) known = known || column.name == key;
            if (!known) throw DocumentError(line, "\"" + key + "\" is no column of " + table.name);
        }
        DocumentRow result;
        result.line = seen.line;
        for (const CatalogueColumn& column : table.columns) {
            // Lines start at 1, which leaves 0 free to mean that the row has no such key.
            size_t at = 0;
            for (const auto& [key, line] : seen.keys)
                if (key == column.name) at = line;
            if (at == 0) throw DocumentError(seen.line, "a row of \"" + tableKey + "\" has no \"" + column.name + "\"");
            hostkit::StoredValue value;
            std::string reason;
            if (!ValueFromJson(row.at(column.name), &value, &reason))
                throw DocumentError(at, "\"" + column.name + "\": " + reason);
            // Both lists grow in the table's column order, whatever order the row uses: a row
            // written as Language, String, StringID still yields StringID first. InsertRows relies
            // on this when it binds values and picks a line for an error.
            result.lines.push_back(at);
            result.values.push_back(std::move(value));
        }
        read.push_back(std::move(result));
    }
    return read;
}

}  // namespace

std::vector<std::vector<DocumentRow>> ReadCatalogueDocument(const std::string& text,
                                                            const std::vector<CatalogueTable>& tables) {
    Lines lines;
    const Json document = Parse(text, &lines);
    if (!document.is_object()) throw DocumentError(1, "the document is no object ({...})");
    std::set<std::string> known = {"schemaVersion"};
    for (const CatalogueTable& table : tables) known.insert(table.key);
    // Unknown keys are looked for before missing ones, so a misspelt "string" is reported itself
    // rather than as a lack of "strings". The map is sorted, so of several unknown keys the first
    // by name is reported, not the first in the text.
    for (const auto& [key, line] : lines.rootKeys)
        if (known.count(key) == 0) throw DocumentError(line, "\"" + key + "\" is no part of a catalogue document");
    for (const std::string& key : known)
        if (lines.rootKeys.count(key) == 0) throw DocumentError(lines.root, "the document has no \"" + key + "\"");
    // `document` is const, and reading a key it lacks would be undefined; the check for missing
    // keys above must come first.
    const Json& version = document["schemaVersion"];
    // The type is checked as well as the value: 1.0 is parsed as a floating-point number and
    // refused.
    if (!version.is_number_integer() || version.get<int64_t>() != kCatalogueDocumentVersion)
        throw DocumentError(lines.rootKeys["schemaVersion"],
                            "\"schemaVersion\" is " + std::to_string(kCatalogueDocumentVersion) + " (this program's)");
    std::vector<std::vector<DocumentRow>> read;
    // Each table's key is known to have a line by now. An empty list recorded no rows, and the
    // lookup in lines.rows then makes an empty entry.
    for (const CatalogueTable& table : tables)
        read.push_back(ReadTable(document[table.key], table, lines.rows[table.key], lines.rootKeys[table.key]));
    return read;
}

}  // namespace appdetail::host
