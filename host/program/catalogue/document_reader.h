// Reads a catalogue document (catalogue import's input) into rows of stored
// values, one table after another, refusing anything that is not exactly
// what catalogue.schema.json describes, with the line it is on:
//   {"schemaVersion": 1, "applications": [...], "strings": [...],
//    "packages": [...]}
// each row an object with every column of its table (document_values.h for
// how a value is written), no other key, no key twice. Whether a value is
// one the module can read is the importer's to judge (by the reader rules).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "appdetail/hostkit/stored_value.h"
#include "catalogue/catalogue_tables.h"

namespace appdetail::host {

// The version catalogue export writes and catalogue import reads.
constexpr int kCatalogueDocumentVersion = 1;

struct DocumentRow {
    size_t line = 0;                       // of its opening brace
    std::vector<size_t> lines;             // of each column's key, in the table's column order
    std::vector<hostkit::StoredValue> values;  // in the table's column order
};

// What is wrong with a document, and on which line (1 for the first).
class DocumentError : public std::runtime_error {
public:
    DocumentError(size_t line, const std::string& reason, const std::string& column = std::string())
        : std::runtime_error("line " + std::to_string(line) + (column.empty() ? "" : ", column " + column) + ": " +
                             reason),
          line_(line) {}
    size_t line() const noexcept { return line_; }

private:
    size_t line_;
};

// The rows of each of `tables` (in their order) that `text` holds. Throws
// DocumentError.
std::vector<std::vector<DocumentRow>> ReadCatalogueDocument(const std::string& text,
                                                            const std::vector<CatalogueTable>& tables);

}  // namespace appdetail::host
