#include "catalogue/document_reader.h"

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

    LineCountingIterator(const char* at, size_t* line) : at_(at), line_(line) {}
    reference operator*() const { return *at_; }
    LineCountingIterator& operator++() {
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
struct Lines {
    size_t root = 1;
    std::map<std::string, size_t> rootKeys;
    std::string table;  // the root key being read
    std::map<std::string, std::vector<DocumentRow>> rows;  // line and key lines only, by root key
    std::vector<std::pair<std::string, size_t>> rowKeys;  // of the row being read
};

Json Parse(const std::string& text, Lines* lines) {
    size_t line = 1;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start && depth == 0) lines->root = line;
        if (event == Json::parse_event_t::key && depth == 1) {
            const std::string& key = parsed.get_ref<const std::string&>();
            if (!lines->rootKeys.emplace(key, line).second) throw DocumentError(line, "\"" + key + "\" twice");
            lines->table = key;
        }
        if (event == Json::parse_event_t::object_start && depth == 2) {
            lines->rows[lines->table].emplace_back();
            lines->rows[lines->table].back().line = line;
            lines->rowKeys.clear();
        }
        if (event == Json::parse_event_t::key && depth == 3) {
            const std::string& key = parsed.get_ref<const std::string&>();
            for (const auto& [seen, at] : lines->rowKeys)
                if (seen == key) throw DocumentError(line, "\"" + key + "\" twice in one row");
            lines->rowKeys.emplace_back(key, line);
        }
        if (event == Json::parse_event_t::object_end && depth == 2 && !lines->rows[lines->table].empty()) {
            DocumentRow& row = lines->rows[lines->table].back();
            for (const auto& [key, at] : lines->rowKeys) {
                row.lines.push_back(at);
                row.values.push_back(hostkit::StoredValue::Text(key));  // the key, until the row is read
            }
        }
        return true;
    };
    try {
        return Json::parse(LineCountingIterator(text.data(), &line), LineCountingIterator(text.data() + text.size(), &line),
                           callback);
    } catch (const Json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
        std::string what = e.what();
        const size_t at = what.find(" at line ");
        const size_t colon = what.find(": ", at == std::string::npos ? 0 : at);
        const std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
        std::string column;
        if (at != std::string::npos) {
            const size_t comma = what.find(", column ", at);
            if (comma != std::string::npos && comma < colon) column = what.substr(comma + 9, colon - comma - 9);
        }
        throw DocumentError(line, reason, column);
    } catch (const Json::exception& e) {
        throw DocumentError(line, e.what());
    }
}

std::vector<DocumentRow> ReadTable(const Json& rows, const CatalogueTable& table, std::vector<DocumentRow> lines,
                                   size_t keyLine) {
    const std::string key = table.key;
    if (!rows.is_array()) throw DocumentError(keyLine, "\"" + key + "\" is a list of rows ([...])");
    std::vector<DocumentRow> read;
    size_t objects = 0;
    for (const Json& row : rows) {
        if (!row.is_object() || objects >= lines.size())
            throw DocumentError(keyLine, "\"" + key + "\" holds a row that is no object ({...})");
        DocumentRow& seen = lines[objects++];
        DocumentRow result;
        result.line = seen.line;
        for (const CatalogueColumn& column : table.columns) {
            size_t at = 0;
            for (size_t i = 0; i < seen.values.size(); ++i)
                if (seen.values[i].bytes == column.name) at = seen.lines[i];
            if (at == 0) throw DocumentError(seen.line, "a row of \"" + key + "\" has no \"" + column.name + "\"");
            hostkit::StoredValue value;
            std::string reason;
            if (!ValueFromJson(row[column.name], &value, &reason))
                throw DocumentError(at, "\"" + column.name + "\": " + reason);
            result.lines.push_back(at);
            result.values.push_back(std::move(value));
        }
        if (row.size() != table.columns.size()) {
            for (size_t i = 0; i < seen.values.size(); ++i) {
                bool known = false;
                for (const CatalogueColumn& column : table.columns) known = known || column.name == seen.values[i].bytes;
                if (!known)
                    throw DocumentError(seen.lines[i], "\"" + seen.values[i].bytes + "\" is no column of " + table.name);
            }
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
    for (const auto& [key, line] : lines.rootKeys)
        if (known.count(key) == 0) throw DocumentError(line, "\"" + key + "\" is no part of a catalogue document");
    for (const std::string& key : known)
        if (lines.rootKeys.count(key) == 0) throw DocumentError(lines.root, "the document has no \"" + key + "\"");
    const Json& version = document["schemaVersion"];
    if (!version.is_number_integer() || version.get<int64_t>() != kCatalogueDocumentVersion)
        throw DocumentError(lines.rootKeys["schemaVersion"],
                            "\"schemaVersion\" is " + std::to_string(kCatalogueDocumentVersion) + " (this program's)");
    std::vector<std::vector<DocumentRow>> read;
    for (const CatalogueTable& table : tables)
        read.push_back(ReadTable(document[table.key], table, std::move(lines.rows[table.key]), lines.rootKeys[table.key]));
    return read;
}

}  // namespace appdetail::host
