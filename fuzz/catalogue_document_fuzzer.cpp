// Fuzz target: catalogue import's document reader on any bytes. It either
// hands over rows, each with every column of its table and a place in the
// document, or refuses with a line and a column; nothing else. Read in
// pieces of one byte and all at once, the same bytes give the same rows
// and the same refusal: where the reader's buffer ends changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue_tables.h"
#include "catalogue/document_reader.h"
#include "fuzz_input.h"

namespace {

using appdetail::host::DocumentError;
using appdetail::host::DocumentRow;
using appdetail_fuzz::Violation;

struct Outcome {
    std::vector<std::string> rows;  // table and first line of each row
    std::string refusal;
};

Outcome Read(const uint8_t* data, size_t size, size_t piece,
             const std::vector<appdetail::host::CatalogueTable>& tables) {
    Outcome outcome;
    size_t at = 0;
    const appdetail::host::DocumentBytes bytes = [&](char* buffer, size_t room) {
        const size_t count = std::min({room, piece, size - at});
        std::memcpy(buffer, data + at, count);
        at += count;
        return count;
    };
    try {
        appdetail::host::ReadCatalogueDocument(bytes, tables, [&](size_t table, const DocumentRow& row) {
            if (table >= tables.size()) Violation("a row of no table");
            const size_t columns = tables[table].columns.size();
            if (row.values.size() != columns || row.places.size() != columns) Violation("a row without every column");
            if (row.place.line == 0 || row.place.column == 0) Violation("a row at no place");
            for (const auto& place : row.places)
                if (place.line < row.place.line) Violation("a value before its row");
            outcome.rows.push_back(std::to_string(table) + "@" + std::to_string(row.place.line) + ":" +
                                   std::to_string(row.place.column));
        });
    } catch (const DocumentError& e) {
        outcome.refusal = e.what();
        if (outcome.refusal.rfind("line ", 0) != 0 || outcome.refusal.find(", column ") == std::string::npos)
            Violation("a refusal without its line and column");
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<appdetail::host::CatalogueTable> tables = appdetail::host::CatalogueTables(1000);
    const Outcome whole = Read(data, size, size + 1, tables);
    const Outcome bytewise = Read(data, size, 1, tables);
    if (whole.rows != bytewise.rows || whole.refusal != bytewise.refusal) Violation("the pieces changed the outcome");
    return 0;
}
