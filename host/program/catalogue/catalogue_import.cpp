/*
 * Streams a document into a newly made catalogue. ImportCatalogueFile settles the output and opens
 * the input, and WriteNewCatalogue calls back with the database to fill; in that callback
 * ReadCatalogueDocument hands over one row at a time with its table's index, and the RowInserter
 * at that index checks and inserts it. Reader and inserters work from the same `tables`, so table
 * and column positions mean the same to both. Trouble with the document travels as a DocumentError
 * carrying its place and becomes a RuntimeFailure only at the outermost level.
 */
#include "catalogue/catalogue_import.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/hostkit/stored_value.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_tables.h"
#include "catalogue/document_reader.h"
#include "catalogue/storage_check.h"
#include "cli/errors.h"
#include "files/file_system.h"
#include "files/input_file.h"

namespace appdetail::host {
namespace {

using hostkit::StoredValue;
using hostkit::ValueStatement;

// Doubles no quote inside the name, so it is meant for the column names of CatalogueTables, not
// for text out of a document.
std::string SqlName(const std::string& name) {
    return "\"" + name + "\"";
}

// Inserts one table's rows, each value first checked against the reader
// (or, for a key, the kind of value) its column takes.
class RowInserter {
public:
    // Prepares two statements whose parameters are numbered alike. For columns A and B they are
    // INSERT ... VALUES (?1, ?2) and a SELECT of the refusal condition on ?1 as c0 and on ?2 as
    // c1, so the same `row.values` can be bound to either.
    RowInserter(hostkit::SqliteDatabase* database, const CatalogueTable& table) : table_(table) {
        std::string names;
        std::string parameters;
        std::string checks;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            // SQLite numbers parameters from 1, the columns here count from 0.
            const std::string parameter = "?" + std::to_string(i + 1);
            names += (i == 0 ? "" : ", ") + SqlName(table.columns[i].name);
            parameters += (i == 0 ? "" : ", ") + parameter;
            checks += (i == 0 ? "" : ", ") + std::string("(") + RefusedCondition(parameter, table.columns[i].reader) +
                      ") AS c" + std::to_string(i);
        }
        std::string error;
        if (!insert_.Prepare(database, "INSERT INTO " + table.name + " (" + names + ") VALUES (" + parameters + ")",
                             &error) ||
            !check_.Prepare(database, "SELECT " + checks, &error))
            throw RuntimeFailure("cannot fill " + table.name + ": " + error);
    }

    // Goes from the cheap tests to the insert: NULL and length for every column, then the check
    // statement, then the INSERT. The first refusal throws, so a refused row never reaches the
    // table.
    void Insert(const DocumentRow& row) {
        for (size_t i = 0; i < table_.columns.size(); ++i) {
            const CatalogueColumn& column = table_.columns[i];
            const StoredValue& value = row.values[i];
            // A column with `read` false is a key and may not be NULL. The ID column is tested by
            // name as well, because in the details table it comes from the field table with `read`
            // true.
            if (value.null && (!column.read || column.name == table_.idColumn))
                throw DocumentError(row.places[i],
                                    "\"" + column.name + "\" is null; every row of \"" + table_.key + "\" needs one");
            // A value of exactly the limit passes. The place reported is that of the column's key
            // in the document.
            if (!value.null && value.bytes.size() > hostkit::kDefaultValueLengthLimit)
                throw DocumentError(row.places[i], ColumnLabel(column) + ": a " +
                                                       hostkit::StorageClassName(value.type) + " of " +
                                                       std::to_string(value.bytes.size()) +
                                                       " bytes, longer than a catalogue value may be (" +
                                                       std::to_string(hostkit::kDefaultValueLengthLimit) + " bytes)");
        }
        std::string error;
        if (!check_.Run(
                row.values, [&](const std::vector<StoredValue>& answers) { refused_ = answers; }, &error))
            throw DocumentError(row.place, "cannot check a row of " + table_.name + ": " + error);
        for (size_t i = 0; i < refused_.size() && i < table_.columns.size(); ++i) {
            // A condition that answers NULL or 0 lets the value through; any other number refuses
            // it.
            if (refused_[i].null || refused_[i].integer == 0) continue;
            const CatalogueColumn& column = table_.columns[i];
            throw DocumentError(row.places[i], ColumnLabel(column) + ": a " +
                                                   hostkit::StorageClassName(row.values[i].type) +
                                                   " the module cannot read (" + DescribeReader(column.reader) + ")");
        }
        // An INSERT gives no rows, so there is no callback. A failure here belongs to no single
        // column and is reported at the row's opening brace.
        if (!insert_.Run(row.values, nullptr, &error)) throw DocumentError(row.place, table_.name + ": " + error);
    }

private:
    const CatalogueTable& table_;
    ValueStatement insert_;
    ValueStatement check_;
    // The check's answers for the row in hand, one per column. The SELECT has no FROM and so gives
    // exactly one row, which replaces the answers of the row before.
    std::vector<StoredValue> refused_;
};

struct FileCloser {
    void operator()(std::FILE* file) const {
        // stdin belongs to the process and stays open; only a file opened by the import is closed.
        if (file != stdin) std::fclose(file);
    }
};

}  // namespace

void ImportCatalogueFile(const std::string& path, const std::string& from, int32_t detailTableNumber, bool replace,
                         const RowsDone& progress) {
    const InputName input{InputRole::ImportDocument, from};
    // The output is settled before the input is opened, and is told of the input so that a
    // catalogue cannot be written over the document it is made from.
    const OutputFile output = NewCatalogueFile(path, detailTableNumber, replace, {input});
    CheckInput(input);
    // The document's bytes, from its file or standard input ('-'), in binary.
    std::unique_ptr<std::FILE, FileCloser> in(IsStandardInput(input) ? stdin : OpenFile(input.path, "rb"));
    if (in == nullptr) throw RuntimeFailure("cannot open " + DescribeInput(input) + ": " + std::strerror(errno));
    const DocumentBytes read = [&](char* buffer, size_t size) {
        const size_t got = std::fread(buffer, 1, size, in.get());
        // fread gives 0 both at the end and on an error, and ferror tells them apart. A plain 0
        // goes back to the reader, which takes it as the end of the document.
        if (got == 0 && std::ferror(in.get()) != 0)
            throw RuntimeFailure("cannot read " + DescribeInput(input) + ": " + std::strerror(errno));
        return got;
    };
    const std::vector<CatalogueTable> tables = CatalogueTables(detailTableNumber);
    try {
        WriteNewCatalogue(output, detailTableNumber, [&](hostkit::SqliteDatabase* database) {
            // SQLite looks up function names when it prepares a statement, so the functions are
            // added before the inserters prepare theirs.
            AddValueRuleFunctions(database);
            // Each value is held to the catalogue's limit as it is read
            // (RowInserter); SQLite's bound on what a statement makes covers a
            // whole row too, so that it lets through a row of the longest
            // values, which a query reads.
            size_t columns = 0;
            for (const CatalogueTable& table : tables) columns = std::max(columns, table.columns.size());
            // The widest table sets the bound for all of them: with 10 columns it is 11 times the
            // limit of one value.
            database->SetValueLengthLimit(static_cast<uint32_t>((columns + 1) * hostkit::kDefaultValueLengthLimit));
            std::vector<std::unique_ptr<RowInserter>> inserters;
            for (const CatalogueTable& table : tables)
                inserters.push_back(std::make_unique<RowInserter>(database, table));
            // Counts over all tables, so the number given to `progress` never starts again at a
            // new table.
            uint64_t rows = 0;
            ReadCatalogueDocument(read, tables, [&](size_t table, const DocumentRow& row) {
                inserters[table]->Insert(row);
                if (progress) progress(++rows);
            });
        });
    } catch (const DocumentError& e) {
        // Caught outside WriteNewCatalogue, so the error has already passed through it when the
        // input's name is put in front.
        throw RuntimeFailure("catalogue import: " + DescribeInput(input) + " is refused at " + e.what());
    }
}

}  // namespace appdetail::host
