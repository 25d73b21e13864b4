/*
 * Reads the document as a stream of parser events and hands on each row when its closing brace
 * comes, so that only one row is held at a time. The parser pulls bytes through SourceIterator and
 * pushes events into Reader, and both work on one Source. The events carry no position, so Source
 * notes where tokens begin while the bytes go by, and Reader asks it when an event arrives.
 * Refusals are thrown as DocumentError from inside the parse. Finish comes last, for what can be
 * judged only once the root object is complete.
 */
#include "catalogue/document_reader.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "catalogue/document_values.h"
#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

using Json = nlohmann::ordered_json;

// A key of the document as a refusal names it, quoted: shown visibly here, as
// the message that carries it would be, since a NUL in it would cut that
// message short.
std::string KeyName(const std::string& key) {
    return "\"" + VisibleText(key) + "\"";
}

// The document's bytes for the parser, a buffer at a time, knowing where
// each byte it hands over stands, and where the token the parser has just
// read began: the string (a key) or the number or literal.
class Source {
public:
    explicit Source(const DocumentBytes& read) : read_(read) {}

    // Also the only place that fills the buffer: when all bytes are used up it reads the next lot
    // over them. Once a read has given 0 bytes, `read_` is not called again.
    bool AtEnd() {
        if (at_ < size_) return false;
        if (ended_) return true;
        size_ = read_(buffer_, sizeof buffer_);
        at_ = 0;
        ended_ = size_ == 0;
        return ended_;
    }

    // Valid only after AtEnd() has answered false, which makes sure there is a byte at `at_`. The
    // same holds for Advance.
    char Peek() const { return buffer_[at_]; }

    // Moves the place first, so that `here_` is that of the byte being consumed. Lines and columns
    // count from 1, columns in bytes; a line break leaves column 0, so the next byte gets 1. In
    // `{"a": 12}` the brace is at column 1, the string starts at 2 and the number at 7.
    void Advance() {
        const char c = buffer_[at_++];
        if (c == '\n') {
            ++here_.line;
            here_.column = 0;
        } else {
            ++here_.column;
        }
        // JSON allows a NUL byte nowhere (a string writes one as \u0000);
        // the parser would take it for the end of the input.
        if (c == '\0') throw DocumentError(here_, "a NUL byte, which no JSON document holds");
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
            }
        } else if (c == '"') {
            inString_ = true;
            stringStart_ = here_;
            inLiteral_ = false;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ':' || c == '{' || c == '}' ||
                   c == '[' || c == ']') {
            // Ends a number or literal but leaves `literalStart_` alone: the parser knows that a
            // number is over only once it has read the byte after it, and the start is asked for
            // after that.
            inLiteral_ = false;
        } else if (!inLiteral_) {
            inLiteral_ = true;
            literalStart_ = here_;
        }
    }

    // The byte handed over last (an opening brace or bracket).
    DocumentPlace Here() const { return here_; }
    DocumentPlace StringStart() const { return stringStart_; }
    DocumentPlace LiteralStart() const { return literalStart_; }

private:
    const DocumentBytes& read_;
    char buffer_[1 << 16];
    size_t at_ = 0;
    size_t size_ = 0;
    bool ended_ = false;
    DocumentPlace here_{1, 0};
    DocumentPlace stringStart_;
    DocumentPlace literalStart_;
    bool inString_ = false;
    bool escaped_ = false;
    bool inLiteral_ = false;
};

// The parser's iterator over a Source; the end is the one without a source.
class SourceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    explicit SourceIterator(Source* source = nullptr) : source_(source) {}
    char operator*() const { return source_->Peek(); }
    SourceIterator& operator++() {
        source_->Advance();
        return *this;
    }
    // Two iterators are equal when both are at the end or neither is. Comparing with the end
    // iterator is what refills the buffer, so the parser's comparison has to come before it takes
    // a byte.
    bool operator==(const SourceIterator& other) const { return Ended() == other.Ended(); }
    bool operator!=(const SourceIterator& other) const { return !(*this == other); }

private:
    bool Ended() const { return source_ == nullptr || source_->AtEnd(); }

    // Copies share the source: advancing one advances them all, as an input iterator allows.
    Source* source_;
};

// The parser's events, checked against the document's shape as they come.
// Depth: 1 in the root object, 2 in a table's list, 3 in a row, 4 in a
// value object ({"real": ...}); nothing may open deeper.
class Reader {
public:
    Reader(Source& source, const std::vector<CatalogueTable>& tables, const DocumentRows& rows)
        : source_(source), tables_(tables), rows_(rows) {}

    bool null() { return Scalar(Json(nullptr), source_.LiteralStart()); }
    bool boolean(bool value) { return Scalar(Json(value), source_.LiteralStart()); }
    bool number_integer(Json::number_integer_t value) { return Scalar(Json(value), source_.LiteralStart()); }
    bool number_unsigned(Json::number_unsigned_t value) { return Scalar(Json(value), source_.LiteralStart()); }
    bool number_float(Json::number_float_t value, const std::string&) {
        return Scalar(Json(value), source_.LiteralStart());
    }
    bool string(std::string& value) { return Scalar(Json(std::move(value)), source_.StringStart()); }
    bool binary(Json::binary_t&) { return Scalar(Json(), source_.LiteralStart()); }  // never in JSON text

    bool start_object(size_t) { return Open(true); }
    bool start_array(size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(std::string& key) {
        const DocumentPlace place = source_.StringStart();
        if (depth_ == 1) {
            if (!rootKeys_.emplace(key, place).second) throw DocumentError(place, KeyName(key) + " twice");
            // Past the next check, kNoTable can only mean the key "schemaVersion"; Scalar and Open
            // rely on that at depth 1.
            table_ = TableOf(key);
            if (table_ == kNoTable && key != "schemaVersion")
                throw DocumentError(place, KeyName(key) + " is no part of a catalogue document");
            rootKey_ = key;
            keyPlace_ = place;
        } else if (depth_ == 3) {
            column_ = ColumnOf(key);
            if (column_ == kNoColumn) throw DocumentError(place, KeyName(key) + " is no column of " + Table().name);
            if (seen_[column_]) throw DocumentError(place, KeyName(key) + " twice in one row");
            // Marked at the key, before its value is read. The key's place is kept, and later
            // complaints about this column's value point there, those of the import's inserter
            // included.
            seen_[column_] = true;
            row_.places[column_] = place;
        } else {
            // Depth 4, a member of a value object. Without this test a second member of the same
            // name would silently replace the first.
            if (valueObject_.contains(key))
                throw DocumentError(row_.places[column_],
                                    ColumnLabel(Column()) + ": " + KeyName(key) + " twice in one value");
            memberKey_ = key;
        }
        return true;
    }

    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ...":
        // the parser's own line and column, and its reason.
        const std::string what = e.what();
        const size_t at = what.find(" at line ");
        // Each search starts where the last one matched, so the colon found is the one after the
        // column number and not an earlier one.
        const size_t comma = what.find(", column ", at == std::string::npos ? 0 : at);
        const size_t colon = what.find(": ", comma == std::string::npos ? 0 : comma);
        if (at == std::string::npos || comma == std::string::npos || colon == std::string::npos)
            throw DocumentError(source_.Here(), what);
        const size_t line = std::strtoul(what.c_str() + at + 9, nullptr, 10);
        const size_t column = std::strtoul(what.c_str() + comma + 9, nullptr, 10);
        throw DocumentError({line, column}, what.substr(colon + 2));
    }

    // What only the whole document shows: a part it lacks.
    void Finish() const {
        // Only the key has to be there; an empty list will do for a table without rows. The set is
        // sorted, so of several missing parts the first by name is reported, at the root's opening
        // brace.
        std::set<std::string> known = {"schemaVersion"};
        for (const CatalogueTable& table : tables_) known.insert(table.key);
        for (const std::string& key : known)
            if (rootKeys_.count(key) == 0) throw DocumentError(root_, "the document has no \"" + key + "\"");
    }

private:
    static constexpr size_t kNoTable = static_cast<size_t>(-1);
    static constexpr size_t kNoColumn = static_cast<size_t>(-1);

    size_t TableOf(const std::string& key) const {
        for (size_t i = 0; i < tables_.size(); ++i)
            if (key == tables_[i].key) return i;
        return kNoTable;
    }
    size_t ColumnOf(const std::string& key) const {
        const std::vector<CatalogueColumn>& columns = Table().columns;
        for (size_t i = 0; i < columns.size(); ++i)
            if (key == columns[i].name) return i;
        return kNoColumn;
    }
    const CatalogueTable& Table() const { return tables_[table_]; }
    // Needs a table and a column already chosen, so it is used only from depth 3 on.
    const CatalogueColumn& Column() const { return Table().columns[column_]; }

    [[noreturn]] void NotARow(DocumentPlace place) const {
        throw DocumentError(place, "\"" + std::string(Table().key) + "\" holds a row that is no object ({...})");
    }
    [[noreturn]] void NotAValue(const std::string& reason) const {
        throw DocumentError(row_.places[column_], ColumnLabel(Column()) + ": " + reason);
    }
    [[noreturn]] void NotAList(DocumentPlace place) const {
        throw DocumentError(place, "\"" + rootKey_ + "\" is a list of rows ([...])");
    }
    [[noreturn]] void NotTheVersion() const {
        throw DocumentError(keyPlace_,
                            "\"schemaVersion\" is " + std::to_string(kCatalogueDocumentVersion) + " (this program's)");
    }

    // A single value means something different at each depth: an error in the root's stead or in a
    // row's, the version at depth 1, a column's value at 3, and a member of a value object at 4.
    bool Scalar(Json value, DocumentPlace place) {
        switch (depth_) {
            case 0: throw DocumentError(place, "the document is no object ({...})");
            case 1:
                if (table_ != kNoTable) NotAList(keyPlace_);
                // The number must be written as an integer: a float is refused even when its value
                // is equal.
                if (!value.is_number_integer() || value.get<int64_t>() != kCatalogueDocumentVersion) NotTheVersion();
                return true;
            case 2: NotARow(place);
            case 3: {
                hostkit::StoredValue stored;
                std::string reason;
                if (!ValueFromJson(value, &stored, &reason)) NotAValue(reason);
                row_.values[column_] = std::move(stored);
                return true;
            }
            // Only collected here; Close judges the object once all its members are in.
            default: valueObject_[memberKey_] = std::move(value); return true;
        }
    }

    // Checks whether an object or array may begin at this depth and prepares the state for what it
    // holds. The depth grows only after the checks have passed.
    bool Open(bool object) {
        const DocumentPlace place = source_.Here();
        switch (depth_) {
            case 0:
                if (!object) throw DocumentError(place, "the document is no object ({...})");
                root_ = place;
                break;
            case 1:
                if (table_ == kNoTable) NotTheVersion();
                if (object) NotAList(keyPlace_);
                break;
            case 2:
                if (!object) NotARow(place);
                // Everything kept for a row is set back to the width of its table, so that nothing
                // of the row before can stand in for a column this one lacks.
                row_.place = place;
                row_.places.assign(Table().columns.size(), DocumentPlace{});
                row_.values.assign(Table().columns.size(), hostkit::StoredValue{});
                seen_.assign(Table().columns.size(), false);
                break;
            case 3:
                if (!object) NotAValue("an array is no value");
                valueObject_ = Json::object();
                break;
            default: {
                // A value object holds scalars only: judged as it stands, with
                // this member's value as an empty one of its kind.
                valueObject_[memberKey_] = object ? Json::object() : Json::array();
                hostkit::StoredValue stored;
                std::string reason;
                // The answer is not used, since a nested object or array is refused either way;
                // only the reason is wanted. NotAValue throws, so the depth never goes beyond 4.
                ValueFromJson(valueObject_, &stored, &reason);
                NotAValue(reason.empty() ? "an object is no value" : reason);
            }
        }
        ++depth_;
        return true;
    }

    bool Close() {
        // After this the depth names what is returned to: 3 means a value object has just closed,
        // 2 a row. For a table's list (1) and the root (0) nothing is left to do.
        --depth_;
        if (depth_ == 3) {
            hostkit::StoredValue stored;
            std::string reason;
            if (!ValueFromJson(valueObject_, &stored, &reason)) NotAValue(reason);
            row_.values[column_] = std::move(stored);
        } else if (depth_ == 2) {
            // Every column must be named in every row; one without a value has to be written as
            // null.
            for (size_t i = 0; i < seen_.size(); ++i)
                if (!seen_[i])
                    throw DocumentError(row_.place, "a row of \"" + std::string(Table().key) + "\" has no \"" +
                                                        Table().columns[i].name + "\"");
            // The row is only lent: the next row is built in the same object, so the receiver must
            // use or copy it before returning.
            rows_(table_, row_);
        }
        return true;
    }

    Source& source_;
    const std::vector<CatalogueTable>& tables_;
    const DocumentRows& rows_;
    size_t depth_ = 0;
    DocumentPlace root_;
    std::map<std::string, DocumentPlace> rootKeys_;
    std::string rootKey_;
    DocumentPlace keyPlace_;   // of the root key being read
    size_t table_ = kNoTable;  // of that key
    size_t column_ = kNoColumn;
    std::vector<bool> seen_;  // the row's columns read so far
    DocumentRow row_;
    Json valueObject_;
    std::string memberKey_;
};

}  // namespace

// For the string table's first column this gives `"StringID" (a string ID)`.
std::string ColumnLabel(const CatalogueColumn& column) {
    return "\"" + column.name + "\" (" + column.kind + ")";
}

void ReadCatalogueDocument(const DocumentBytes& read, const std::vector<CatalogueTable>& tables,
                           const DocumentRows& rows) {
    Source source(read);
    Reader reader(source, tables, rows);
    try {
        Json::sax_parse(SourceIterator(&source), SourceIterator(), &reader);
    } catch (const Json::exception& e) {
        throw DocumentError(source.Here(), e.what());
    }
    // Reached only when nothing was thrown. Reader's handlers refuse by throwing and never by
    // answering false, so the parser's own result is not looked at.
    reader.Finish();
}

}  // namespace appdetail::host
