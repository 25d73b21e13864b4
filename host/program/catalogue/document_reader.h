// Reads a catalogue document (catalogue import's input) in one pass, row by
// row, refusing anything that is not exactly what catalogue.schema.json
// describes, with the line and column it is at:
//   {"schemaVersion": 1, "applications": [...], "strings": [...],
//    "packages": [...]}
// each row an object with every column of its table (document_values.h for
// how a value is written), no other key, no key twice (in a row, in a value
// object, at the root), nothing after the document (a NUL byte included:
// no JSON text holds one). No tree of the document is built: each row is
// handed over as soon as its closing brace is read, so the time is linear
// in the document and the memory bounded by its longest row; the nesting
// is bounded by the document's own shape (a value object is its deepest
// part), so no input, however deep, can take the stack. Whether a value is
// one the module can read is the importer's to judge (by the reader rules).
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "appdetail/hostkit/stored_value.h"
#include "catalogue/catalogue_tables.h"

namespace appdetail::host {

// The version catalogue export writes and catalogue import reads.
constexpr int kCatalogueDocumentVersion = 1;

// Where something is in the document: line and column (byte) from 1.
struct DocumentPlace {
    size_t line = 1;
    size_t column = 1;
};

struct DocumentRow {
    DocumentPlace place;                       // of its opening brace
    std::vector<DocumentPlace> places;         // of each column's key, in the table's column order
    std::vector<hostkit::StoredValue> values;  // in the table's column order
};

// What is wrong with a document, and where: "line 3, column 5: <reason>".
class DocumentError : public std::runtime_error {
public:
    DocumentError(DocumentPlace place, const std::string& reason)
        : std::runtime_error("line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ": " +
                             reason),
          place_(place) {}
    DocumentPlace place() const noexcept { return place_; }

private:
    DocumentPlace place_;
};

// "\"Name\" (a string ID into \"strings\")": a column as an error names it.
std::string ColumnLabel(const CatalogueColumn& column);

// Gives up to `size` bytes of the document at `buffer`; 0 at its end.
// Throws (RuntimeFailure) when the document cannot be read.
using DocumentBytes = std::function<size_t(char* buffer, size_t size)>;

// Called with each row as it is read: `table` is its index in `tables`.
// May throw (a DocumentError naming the row, for one).
using DocumentRows = std::function<void(size_t table, const DocumentRow& row)>;

// Reads the document `read` gives, handing each row of each of `tables` to
// `row` in the document's order. Throws DocumentError.
void ReadCatalogueDocument(const DocumentBytes& read, const std::vector<CatalogueTable>& tables,
                           const DocumentRows& row);

}  // namespace appdetail::host
