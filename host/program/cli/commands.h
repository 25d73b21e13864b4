// The program's sub-commands, each writing its output to `out` and its
// diagnostics to `err`, answering the exit code or throwing UsageError or
// RuntimeFailure (errors.h).
#pragma once

#include <ostream>
#include <string>

#include "catalogue/catalogue_progress.h"
#include "query/query.h"

namespace appdetail::host {

int QueryCommand(const QueryOptions& options, bool json, std::ostream& out, std::ostream& err);
// `replace`: --force; with `empty`, the schema alone, otherwise the sample.
int CatalogueCreateCommand(const std::string& path, int32_t detailTableNumber, bool replace, bool empty,
                           std::ostream& err);
// The check's scans run within `timeLimitSeconds` (0: none).
// `progress` hears of the rows checked, table by table.
int CatalogueCheckCommand(const std::string& path, int32_t detailTableNumber, uint32_t timeLimitSeconds,
                          std::ostream& out, std::ostream& err, const RowsDone& progress = {});
// The catalogue report decode names the missing IDs from (--db).
struct NamingCatalogue {
    std::string path;  // empty: none, the reports as they are
    int32_t detailTableNumber = 0;
    uint32_t timeLimitSeconds = 0;  // 0: none
};
// With a catalogue, each report names what its missing IDs stand for there
// (report/missing_names.h).
int ReportDecodeCommand(const std::string& path, bool json, const NamingCatalogue& catalogue, std::ostream& out);

}  // namespace appdetail::host
