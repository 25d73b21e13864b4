#include "catalogue/catalogue_import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "appdetail/hostkit/stored_value.h"
#include "catalogue.h"
#include "catalogue/catalogue_tables.h"
#include "catalogue/document_reader.h"
#include "errors.h"
#include "file_system.h"
#include "storage_check.h"

namespace appdetail::host {
namespace {

using hostkit::StoredValue;
using hostkit::ValueStatement;

std::string ReadDocumentFile(const std::string& from) {
    FileStatus info;
    std::string reason;
    if (!StatusOf(from, true, &info, &reason)) throw RuntimeFailure("cannot read the document '" + from + "': " + reason);
    if (info.kind != FileKind::Regular)
        throw RuntimeFailure("cannot read the document '" + from + "': it is no regular file");
    std::FILE* in = OpenFile(from, "rb");
    if (in == nullptr) throw RuntimeFailure("cannot read the document '" + from + "': " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) throw RuntimeFailure("cannot read the document '" + from + "': a read failed");
    return text;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Inserts one table's rows, each value first checked against the reader
// (or, for a key, the kind of value) its column takes.
void InsertRows(hostkit::SqliteDatabase* database, const CatalogueTable& table, const std::vector<DocumentRow>& rows) {
    std::string names;
    std::string parameters;
    std::string checks;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const std::string parameter = "?" + std::to_string(i + 1);
        names += (i == 0 ? "" : ", ") + Quoted(table.columns[i].name);
        parameters += (i == 0 ? "" : ", ") + parameter;
        checks += (i == 0 ? "" : ", ") + std::string("(") + RefusedCondition(parameter, table.columns[i].reader) +
                  ") AS c" + std::to_string(i);
    }
    ValueStatement insert;
    ValueStatement check;
    std::string error;
    if (!insert.Prepare(database, "INSERT INTO " + table.name + " (" + names + ") VALUES (" + parameters + ")", &error) ||
        !check.Prepare(database, "SELECT " + checks, &error))
        throw RuntimeFailure("cannot fill " + table.name + ": " + error);
    for (const DocumentRow& row : rows) {
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const CatalogueColumn& column = table.columns[i];
            if (row.values[i].null && (!column.read || column.name == table.idColumn))
                throw DocumentError(row.lines[i], "\"" + column.name + "\" is null; every row of \"" +
                                                      table.key + "\" needs one");
        }
        std::vector<StoredValue> refused;
        if (!check.Run(row.values, [&](const std::vector<StoredValue>& answers) { refused = answers; }, &error))
            throw RuntimeFailure("cannot check a row of " + table.name + ": " + error);
        for (size_t i = 0; i < refused.size() && i < table.columns.size(); ++i) {
            if (refused[i].null || refused[i].integer == 0) continue;
            const CatalogueColumn& column = table.columns[i];
            throw DocumentError(row.lines[i], "\"" + column.name + "\": a " +
                                                  hostkit::StorageClassName(row.values[i].type) + " the module cannot read (" +
                                                  DescribeReader(column.reader) + ")");
        }
        if (!insert.Run(row.values, nullptr, &error)) throw DocumentError(row.line, table.name + ": " + error);
    }
}

}  // namespace

void ImportCatalogueFile(const std::string& path, const std::string& from, int32_t detailTableNumber) {
    CheckNewCatalogue(path, detailTableNumber, {from});
    const std::string text = ReadDocumentFile(from);
    const std::vector<CatalogueTable> tables = CatalogueTables(detailTableNumber);
    try {
        const std::vector<std::vector<DocumentRow>> rows = ReadCatalogueDocument(text, tables);
        WriteNewCatalogue(path, detailTableNumber, [&](hostkit::SqliteDatabase* database) {
            for (size_t i = 0; i < tables.size(); ++i) InsertRows(database, tables[i], rows[i]);
        });
    } catch (const DocumentError& e) {
        throw RuntimeFailure("catalogue import: the document '" + from + "' is refused at " + e.what());
    }
}

}  // namespace appdetail::host
