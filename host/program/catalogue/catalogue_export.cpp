/*
 * Turns a catalogue's tables into JSON text, written out in pieces. ExportCatalogue opens a read
 * transaction, checks that each table is there, then lets one TableWriter per table select the
 * rows; each row becomes a Json object and goes to the one DocumentWriter they share. Keys,
 * brackets and commas are put out by hand around the rows, so the order of the Put calls is what
 * makes the text valid JSON. The row total behind `done` runs on from table to table, and the
 * transaction is ended on success and on failure alike.
 */
#include "catalogue/catalogue_export.h"

#include "appdetail/hostkit/stored_value.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_tables.h"
#include "catalogue/document_reader.h"
#include "catalogue/document_values.h"
#include "catalogue/storage_check.h"
#include "cli/errors.h"
#include "cli/visible_text.h"
#include "query/json_output.h"

namespace appdetail::host {
namespace {

using hostkit::StoredValue;

// The document's text as JsonText writes the whole document, put out in
// pieces of about 64 KiB. What is pending when a failure ends the export
// is dropped: a failure within the first piece leaves no output at all.
class DocumentWriter {
public:
    explicit DocumentWriter(std::ostream& out) : out_(out) {}
    // A copy would hold the same pending text and put it out a second time.
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    void Put(const std::string& text) {
        pending_ += text;
        // The size is looked at after the whole text is added, so a piece may be longer than
        // kPiece: 65000 bytes pending and a text of 2000 go out as one write of 67000.
        if (pending_.size() >= kPiece) Flush();
    }

    // A row at the depth of the tables' lists: its lines indented by two levels.
    void PutRow(const Json& row) {
        // dump(2) puts the row's braces at column 0 and its members two spaces in; with kRowIndent
        // added they stand at 4 and 6 spaces. The replace handler substitutes bytes that are not
        // UTF-8 instead of throwing, which is why WriteRow checks each TEXT beforehand.
        const std::string text = row.dump(2, ' ', false, Json::error_handler_t::replace);
        size_t start = 0;
        // Each pass copies one line with its line break; the last line has none and is copied
        // after the loop. JSON escapes a line break inside a string, so the breaks found here are
        // those of the layout only.
        for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
            pending_ += kRowIndent;
            pending_.append(text, start, end + 1 - start);
        }
        pending_ += kRowIndent;
        pending_.append(text, start, std::string::npos);
        if (pending_.size() >= kPiece) Flush();
    }

    void Flush() {
        out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        written_ += pending_.size();
        pending_.clear();
    }
    // Leaves out what is still pending, so it is the document's size only after the last Flush.
    uint64_t written() const { return written_; }

private:
    static constexpr size_t kPiece = 1 << 16;
    static constexpr const char* kRowIndent = "    ";

    std::ostream& out_;
    std::string pending_;
    uint64_t written_ = 0;
};

// Writes one table as a member of the root object: its key, then the list of its rows. It keeps
// references to the table, the writer and the progress callback, which must outlive it. `done_`
// points to the caller's total over all tables, while `rows_` counts this table's rows alone.
class TableWriter {
public:
    TableWriter(hostkit::SqliteDatabase* database, const CatalogueTable& table, DocumentWriter& writer,
                const RowsDone& progress, uint64_t* done)
        : database_(database), table_(table), writer_(writer), progress_(progress), done_(done) {
        // Columns A and B give `"A", "B"`. WriteRow pairs value i with column i, so the select
        // list must keep the order of `table.columns`.
        for (const CatalogueColumn& column : table.columns)
            names_ += (names_.empty() ? "\"" : ", \"") + column.name + "\"";
    }

    void Write() {
        writer_.Put("  " + Json(table_.key).dump() + ": [");
        // Where a look-up gives several rows, an index decides their order:
        // each look-up is asked as the module asks it. Without an index the
        // module's look-up reads the table in its order, and so does this.
        if (table_.uniqueColumns.empty() && table_.indexColumns.size() == 1 &&
            HasIndexOn(database_, table_.name, table_.indexColumns))
            WriteByLookUp();
        else
            Run(Select(""), {});
        // Each row puts the line break before itself, so a table without rows closes right after
        // its opening bracket, as "[]".
        writer_.Put(rows_ == 0 ? "]" : "\n  ]");
    }

private:
    std::string Select(const std::string& where) const { return "SELECT " + names_ + " FROM " + table_.name + where; }

    [[noreturn]] void Failed(const std::string& error) const {
        // The time limit is asked about first, so that a statement it cut off is reported as that
        // and not in the words of the database's error.
        if (database_->TimeLimitReached())
            throw RuntimeFailure("cannot read " + table_.name + ": the time limit ran out");
        throw RuntimeFailure("cannot read " + table_.name + ": " + error);
    }

    void Prepare(hostkit::ValueStatement& statement, const std::string& sql) const {
        std::string error;
        if (!statement.Prepare(database_, sql, &error)) Failed(error);
    }

    void Run(const std::string& sql, const std::vector<StoredValue>& values) {
        hostkit::ValueStatement select;
        Prepare(select, sql);
        Run(select, values);
    }

    // Takes a statement that is already prepared, so that WriteByLookUp can run its one `rows`
    // statement again for each key.
    void Run(hostkit::ValueStatement& select, const std::vector<StoredValue>& values) {
        std::string error;
        if (!select.Run(
                values, [&](const std::vector<StoredValue>& row) { WriteRow(row); }, &error))
            Failed(error);
    }

    // Each value of the look-up's column once, then the rows the module's
    // look-up gives for it; the rows it never looks up (NULL) last.
    void WriteByLookUp() {
        const std::string column = "\"" + table_.indexColumns.front() + "\"";
        hostkit::ValueStatement keys;
        hostkit::ValueStatement rows;
        Prepare(keys, "SELECT DISTINCT " + column + " FROM " + table_.name + " WHERE " + column +
                          " IS NOT NULL ORDER BY " + column);
        Prepare(rows, Select(" WHERE " + column + " = ?1"));
        std::string error;
        // `key` holds a single value, as the statement selects one column, and so serves unchanged
        // as the value of ?1. `rows` runs while `keys` is still being stepped through, hence two
        // separate statements.
        if (!keys.Run(
                {}, [&](const std::vector<StoredValue>& key) { Run(rows, key); }, &error))
            Failed(error);
        // In SQL `= ?1` is never true for NULL, so these rows need a select of their own or they
        // would be missing from the document.
        Run(Select(" WHERE " + column + " IS NULL"), {});
    }

    void WriteRow(const std::vector<StoredValue>& values) {
        Json row = Json::object();
        for (size_t i = 0; i < values.size(); ++i) {
            const StoredValue& value = values[i];
            // This must come before the row is dumped, where the bytes would be replaced without a
            // word. `rows_` counts the finished rows, so the first row is reported as row 1.
            if (!value.null && value.type == hostkit::StorageClass::Text && !IsUtf8(value.bytes))
                throw RuntimeFailure(table_.name + "." + table_.columns[i].name + " of row " +
                                     std::to_string(rows_ + 1) +
                                     " holds a TEXT that is not UTF-8, which a document cannot hold exactly");
            row[table_.columns[i].name] = ValueJson(value);
        }
        writer_.Put(rows_ == 0 ? "\n" : ",\n");
        writer_.PutRow(row);
        ++rows_;
        // The total moves only when there is a callback; nothing else uses it.
        if (progress_) progress_(++*done_);
    }

    hostkit::SqliteDatabase* database_;
    const CatalogueTable& table_;
    DocumentWriter& writer_;
    const RowsDone& progress_;
    uint64_t* done_;
    std::string names_;
    uint64_t rows_ = 0;
};

}  // namespace

uint64_t ExportCatalogue(hostkit::SqliteDatabase* database, int32_t detailTableNumber, std::ostream& out,
                         const RowsDone& progress) {
    // One state of the catalogue, however a writer changes it meanwhile.
    if (database->BeginReadTransaction() < 0)
        throw RuntimeFailure("cannot read the catalogue: " + database->LastError());
    uint64_t written = 0;
    try {
        DocumentWriter writer(out);
        // No comma here: each table puts one before itself, so none is left over after the last.
        writer.Put("{\n  \"schemaVersion\": " + std::to_string(kCatalogueDocumentVersion));
        const std::vector<CatalogueTable> tables = CatalogueTables(detailTableNumber);
        // All tables are probed before the first is read. At that point only the opening line is
        // pending, so a missing table ends the export with nothing written to `out`.
        for (const CatalogueTable& table : tables)
            if (!HasTable(database, table.probe))
                throw RuntimeFailure("the catalogue has no table " + table.name +
                                     " (catalogue check lists what it lacks)");
        uint64_t done = 0;
        for (const CatalogueTable& table : tables) {
            writer.Put(",\n");
            TableWriter(database, table, writer, progress, &done).Write();
        }
        writer.Put("\n}\n");
        writer.Flush();
        written = writer.written();
    } catch (...) {
        // What ending the transaction answers is ignored here, so that the failure that came first
        // is the one reported.
        database->EndReadTransaction();
        throw;
    }
    if (database->EndReadTransaction() < 0) throw RuntimeFailure("cannot read the catalogue: " + database->LastError());
    return written;
}

}  // namespace appdetail::host
