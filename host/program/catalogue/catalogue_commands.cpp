#include "catalogue/catalogue_commands.h"

#include "appdetail/hostkit/catalogue.h"
#include "catalogue.h"
#include "catalogue/catalogue_export.h"
#include "catalogue/catalogue_import.h"
#include "catalogue_queries.h"
#include "errors.h"
#include "safe_output_file.h"
#include "visible_text.h"

namespace appdetail::host {
namespace {

// The one place the exported document is written to a file.
void WriteDocumentFile(const std::string& to, const std::string& text) {
    ReplaceFileContent(to, "document", text);
}

std::string Rows(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int CatalogueImportCommand(const std::string& path, const std::string& from, int32_t detailTableNumber,
                           std::ostream& out) {
    if (from.empty()) throw UsageError("catalogue import: the document's file name (--from) is empty");
    ImportCatalogueFile(path, from, detailTableNumber);
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(path, detailTableNumber);
    std::string counts;
    for (const TableCheck& check : CheckCatalogue(database.get(), detailTableNumber))
        counts += (counts.empty() ? "" : ", ") + check.name + " " + Rows(check.rows, "row", "rows");
    out << "Wrote the catalogue " << VisibleText(path) << " from " << VisibleText(from) << ": " << counts << "\n";
    return kExitSuccess;
}

int CatalogueExportCommand(const std::string& path, int32_t detailTableNumber, const std::string& to, bool force,
                           std::ostream& out) {
    if (path.empty()) throw UsageError("catalogue export: the catalogue's file name is empty");
    if (!to.empty()) CheckOutputPath(to, "document", force, {path});
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(path, detailTableNumber);
    const std::string text = ExportCatalogue(database.get(), detailTableNumber);
    if (to.empty()) {
        out << text;
    } else {
        WriteDocumentFile(to, text);
    }
    return kExitSuccess;
}

}  // namespace appdetail::host
