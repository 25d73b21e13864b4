/*
 * Runs both commands from already parsed values: each refuses an empty file name first, hands the
 * work to ImportCatalogueFile or ExportCatalogue, and reports on `err` once that is done. Import
 * opens the catalogue it has just written again and checks it, so the counts it reports come from
 * the stored tables and not from the document. Export settles its destination before it opens the
 * database, and both destinations go through the same ExportCatalogue. Failures leave as
 * exceptions; the only exit code returned here is kExitSuccess.
 */
#include "catalogue/catalogue_commands.h"

#include <optional>
#include <vector>

#include "appdetail/hostkit/catalogue.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_export.h"
#include "catalogue/catalogue_import.h"
#include "catalogue/catalogue_queries.h"
#include "cli/errors.h"
#include "cli/messages.h"
#include "cli/visible_text.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "query/sqlite_memory.h"

namespace appdetail::host {
namespace {

std::string Rows(int64_t count, const char* one, const char* many) {
    // Only a count of 1 takes `one`: 1 gives "1 row", 0 gives "0 rows".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int CatalogueImportCommand(const std::string& path, const std::string& from, int32_t detailTableNumber, bool replace,
                           std::ostream& err, const RowsDone& progress) {
    if (from.empty()) throw UsageError("catalogue import: the document's file name (--from) is empty");
    ImportCatalogueFile(path, from, detailTableNumber, replace, progress);
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(path, detailTableNumber);
    std::string counts;
    const std::vector<TableCheck> checks = CheckCatalogue(database.get(), detailTableNumber);
    for (const TableCheck& check : checks)
        counts += (counts.empty() ? "" : ", ") + check.name + " " + Rows(check.rows, "row", "rows");
    const InputName input{InputRole::ImportDocument, from};
    WriteWrote(err, "the catalogue from " + (IsStandardInput(input) ? std::string("standard input") : from), path,
               ": " + counts);
    for (const std::string& warning : CatalogueWarnings(checks)) WriteMessage(err, "warning: " + warning);
    return kExitSuccess;
}

int CatalogueExportCommand(const ExportOptions& options, std::ostream& out, std::ostream& err,
                           const RowsDone& progress) {
    if (options.path.empty()) throw UsageError("catalogue export: the catalogue's file name is empty");
    std::optional<OutputFile> file;
    // `file` stays empty for standard output, and that is what picks the branch further down.
    if (!options.to.empty())
        file.emplace(options.to, "document", options.force,
                     std::vector<InputName>{{InputRole::Catalogue, options.path}});
    LimitSqliteMemory(options.sqliteMemoryMiB);
    // A table may be a view over endless generated rows: the limit holds
    // from the first read.
    hostkit::ConnectionSettings settings;
    // 5 seconds become 5000 milliseconds; 0 stays 0, which means no limit.
    settings.timeLimitMilliseconds = options.timeLimitSeconds * 1000;
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(options.path, options.detailTableNumber, settings);
    if (file) {
        uint64_t bytes = 0;
        // The callback returns nothing, so the size comes out through the captured `bytes`; it is
        // read only after Stream has returned.
        file->Stream([&](std::ostream& stream) {
            bytes = ExportCatalogue(database.get(), options.detailTableNumber, stream, progress);
        });
        WriteWrote(err, "the catalogue document", options.to, " (" + std::to_string(bytes) + " bytes)");
    } else {
        ExportCatalogue(database.get(), options.detailTableNumber, out, progress);
    }
    return kExitSuccess;
}

}  // namespace appdetail::host
