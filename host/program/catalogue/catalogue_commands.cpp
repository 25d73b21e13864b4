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
#include "files/input_file.h"
#include "files/output_file.h"
#include "query/sqlite_memory.h"
#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

std::string Rows(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int CatalogueImportCommand(const std::string& path, const std::string& from, int32_t detailTableNumber, bool replace,
                           std::ostream& err) {
    if (from.empty()) throw UsageError("catalogue import: the document's file name (--from) is empty");
    ImportCatalogueFile(path, from, detailTableNumber, replace);
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(path, detailTableNumber);
    std::string counts;
    for (const TableCheck& check : CheckCatalogue(database.get(), detailTableNumber))
        counts += (counts.empty() ? "" : ", ") + check.name + " " + Rows(check.rows, "row", "rows");
    const InputName input{InputRole::ImportDocument, from};
    WriteWrote(err, "the catalogue from " + (IsStandardInput(input) ? std::string("standard input") : from), path,
               ": " + counts);
    return kExitSuccess;
}

int CatalogueExportCommand(const std::string& path, int32_t detailTableNumber, const std::string& to, bool force,
                           std::ostream& out, std::ostream& err) {
    if (path.empty()) throw UsageError("catalogue export: the catalogue's file name is empty");
    std::optional<OutputFile> file;
    if (!to.empty()) file.emplace(to, "document", force, std::vector<InputName>{{InputRole::Catalogue, path}});
    LimitSqliteMemory(kDefaultSqliteMemoryMiB);
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(path, detailTableNumber);
    const std::string text = ExportCatalogue(database.get(), detailTableNumber);
    if (file) {
        file->Write(text);
        WriteWrote(err, "the catalogue document", to, " (" + std::to_string(text.size()) + " bytes)");
    } else {
        out << text;
    }
    return kExitSuccess;
}

}  // namespace appdetail::host
