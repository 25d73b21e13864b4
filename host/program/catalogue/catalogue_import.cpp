/*
 * Fills a new catalogue from a document. ImportCatalogueFile settles the output file, reads and
 * parses the whole document, and only then calls WriteNewCatalogue with a callback that inserts
 * the rows table by table. InsertRows has SQLite judge each row through a SELECT of refusal
 * conditions before the INSERT. Tables, row lists, columns and values are matched by position, so
 * the order CatalogueTables gives must be kept throughout.
 */
#include "catalogue/catalogue_import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "appdetail/hostkit/stored_value.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_tables.h"
#include "catalogue/document_reader.h"
#include "cli/errors.h"
#include "files/file_system.h"
#include "files/input_file.h"
#include "catalogue/storage_check.h"

namespace appdetail::host {
namespace {

using hostkit::StoredValue;
using hostkit::ValueStatement;

// The document's bytes, from its file or standard input ('-'), in binary.
std::string ReadDocument(const InputName& input) {
    CheckInput(input);
    std::FILE* in = IsStandardInput(input) ? stdin : OpenFile(input.path, "rb");
    if (in == nullptr) throw RuntimeFailure("cannot open " + DescribeInput(input) + ": " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    // fread answers 0 at the end of the input and on an error alike; ferror tells them apart. Both
    // it and errno are read before fclose, which may change errno and after which the stream can't
    // be asked.
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    // stdin belongs to the process and stays open; a file opened above is closed on the failing
    // path as well.
    if (in != stdin) std::fclose(in);
    if (failed) throw RuntimeFailure("cannot read " + DescribeInput(input) + ": " + std::strerror(error));
    return text;
}

std::string SqlName(const std::string& name) {
    return "\"" + name + "\"";
}

// Inserts one table's rows, each value first checked against the reader
// (or, for a key, the kind of value) its column takes.
void InsertRows(hostkit::SqliteDatabase* database, const CatalogueTable& table, const std::vector<DocumentRow>& rows) {
    std::string names;
    std::string parameters;
    std::string checks;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        // Numbered parameters start at 1 and let a condition mention its value more than once. For
        // the string table the lists become "StringID", "Language", "String" and ?1, ?2, ?3, with
        // the checks named c0 to c2, so both statements take the same row.values.
        const std::string parameter = "?" + std::to_string(i + 1);
        names += (i == 0 ? "" : ", ") + SqlName(table.columns[i].name);
        parameters += (i == 0 ? "" : ", ") + parameter;
        checks += (i == 0 ? "" : ", ") + std::string("(") + RefusedCondition(parameter, table.columns[i].reader) +
                  ") AS c" + std::to_string(i);
    }
    ValueStatement insert;
    ValueStatement check;
    std::string error;
    // Both statements are prepared once for the table and run again for each row.
    if (!insert.Prepare(database, "INSERT INTO " + table.name + " (" + names + ") VALUES (" + parameters + ")", &error) ||
        !check.Prepare(database, "SELECT " + checks, &error))
        throw RuntimeFailure("cannot fill " + table.name + ": " + error);
    for (const DocumentRow& row : rows) {
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const CatalogueColumn& column = table.columns[i];
            // Null is refused for keys the module only compares and for the column that names the
            // row. In the string table that covers StringID and Language, while String may be
            // null.
            if (row.values[i].null && (!column.read || column.name == table.idColumn))
                throw DocumentError(row.lines[i], "\"" + column.name + "\" is null; every row of \"" +
                                                      table.key + "\" needs one");
        }
        std::vector<StoredValue> refused;
        if (!check.Run(row.values, [&](const std::vector<StoredValue>& answers) { refused = answers; }, &error))
            throw RuntimeFailure("cannot check a row of " + table.name + ": " + error);
        for (size_t i = 0; i < refused.size() && i < table.columns.size(); ++i) {
            // Each answer belongs to the column at the same index, and a non-zero one means the
            // value is refused. A NULL answer, which SQL gives for most comparisons with NULL,
            // counts as accepted.
            if (refused[i].null || refused[i].integer == 0) continue;
            const CatalogueColumn& column = table.columns[i];
            throw DocumentError(row.lines[i], "\"" + column.name + "\": a " +
                                                  hostkit::StorageClassName(row.values[i].type) + " the module cannot read (" +
                                                  DescribeReader(column.reader) + ")");
        }
        // A failed insert, such as a broken constraint, concerns the row as a whole, so the error
        // carries the line of its opening brace.
        if (!insert.Run(row.values, nullptr, &error)) throw DocumentError(row.line, table.name + ": " + error);
    }
}

}  // namespace

void ImportCatalogueFile(const std::string& path, const std::string& from, int32_t detailTableNumber, bool replace) {
    const InputName input{InputRole::ImportDocument, from};
    // Comes before ReadDocument, so an output file refused here ends the import without consuming
    // standard input.
    const OutputFile output = NewCatalogueFile(path, detailTableNumber, replace, {input});
    const std::string text = ReadDocument(input);
    const std::vector<CatalogueTable> tables = CatalogueTables(detailTableNumber);
    try {
        const std::vector<std::vector<DocumentRow>> rows = ReadCatalogueDocument(text, tables);
        WriteNewCatalogue(output, detailTableNumber, [&](hostkit::SqliteDatabase* database) {
            for (size_t i = 0; i < tables.size(); ++i) InsertRows(database, tables[i], rows[i]);
        });
    } catch (const DocumentError& e) {
        // The error's text already starts with its line, and with the column for a syntax error,
        // so it follows "at" directly.
        throw RuntimeFailure("catalogue import: " + DescribeInput(input) + " is refused at " + e.what());
    }
}

}  // namespace appdetail::host
