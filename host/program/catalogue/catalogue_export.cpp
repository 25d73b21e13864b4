/*
 * Builds the JSON text of a catalogue inside one read transaction. ExportCatalogue begins the
 * transaction, has TableJson turn each described table into an array of row objects stored under
 * that table's key, ends the transaction and renders the text. TableJson selects the columns in
 * the description's order, so a value's position in a result row is also its column's index.
 */
#include "catalogue/catalogue_export.h"

#include "appdetail/hostkit/stored_value.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_tables.h"
#include "catalogue/document_reader.h"
#include "catalogue/document_values.h"
#include "cli/errors.h"
#include "query/json_output.h"
#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

using hostkit::StoredValue;

Json TableJson(hostkit::SqliteDatabase* database, const CatalogueTable& table) {
    if (!HasTable(database, table.probe))
        throw RuntimeFailure("the catalogue has no table " + table.name + " (catalogue check lists what it lacks)");
    std::string names;
    // The string table, for example, gives "StringID", "Language", "String", each in double
    // quotes.
    for (const CatalogueColumn& column : table.columns) names += (names.empty() ? "\"" : ", \"") + column.name + "\"";
    hostkit::ValueStatement select;
    std::string error;
    if (!select.Prepare(database, "SELECT " + names + " FROM " + table.name, &error))
        throw RuntimeFailure("cannot read " + table.name + ": " + error);
    Json rows = Json::array();
    const bool done = select.Run({}, [&](const std::vector<StoredValue>& values) {
        Json row = Json::object();
        for (size_t i = 0; i < values.size(); ++i) {
            const StoredValue& value = values[i];
            // Only TEXT needs this check: a JSON string must be UTF-8, while a BLOB is written as
            // hex digits. The current row is not yet in `rows`, hence the + 1: a bad text in the
            // first row is found with size 0 and reported as row 1.
            if (!value.null && value.type == hostkit::StorageClass::Text && !IsUtf8(value.bytes))
                throw RuntimeFailure(table.name + "." + table.columns[i].name + " of row " +
                                     std::to_string(rows.size() + 1) +
                                     " holds a TEXT that is not UTF-8, which a document cannot hold exactly");
            row[table.columns[i].name] = ValueJson(value);
        }
        rows.push_back(std::move(row));
    }, &error);
    if (!done) throw RuntimeFailure("cannot read " + table.name + ": " + error);
    return rows;
}

}  // namespace

std::string ExportCatalogue(hostkit::SqliteDatabase* database, int32_t detailTableNumber) {
    // One state of the catalogue, however a writer changes it meanwhile.
    if (database->BeginReadTransaction() < 0)
        throw RuntimeFailure("cannot read the catalogue: " + database->LastError());
    Json document;
    try {
        document["schemaVersion"] = kCatalogueDocumentVersion;
        for (const CatalogueTable& table : CatalogueTables(detailTableNumber))
            document[table.key] = TableJson(database, table);
    } catch (...) {
        // The transaction has to end on this path too, or the connection would stay inside it. The
        // result is ignored so that the first failure is the one reported.
        database->EndReadTransaction();
        throw;
    }
    if (database->EndReadTransaction() < 0) throw RuntimeFailure("cannot read the catalogue: " + database->LastError());
    // The document holds its own values by now, so rendering needs no open transaction.
    return JsonText(document);
}

}  // namespace appdetail::host
