// The catalogue commands that move a catalogue's data in and out: import
// from a catalogue document, export to one. Each writes its output to `out`,
// the line that says which file it wrote to `err`,
// answers the exit code or throws UsageError or RuntimeFailure (errors.h).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "catalogue/catalogue_progress.h"

namespace appdetail::host {

// `replace`: --force. Warnings about what the new catalogue holds (packages
// of no application) go to `err`, after the line that says what was
// written; `progress` hears of each row written.
int CatalogueImportCommand(const std::string& path, const std::string& from, int32_t detailTableNumber, bool replace,
                           std::ostream& err, const RowsDone& progress = {});

struct ExportOptions {
    std::string path;  // the catalogue
    int32_t detailTableNumber = 0;
    std::string to;                 // "": standard output
    bool force = false;             // --to may replace an existing file
    uint32_t timeLimitSeconds = 0;  // 0: none
    uint32_t sqliteMemoryMiB = 0;   // 0: no bound
};

// To standard output (`out`), or to the file `to` under the output-file
// rules, within the time limit and SQLite's memory bound (as the query
// takes them); `progress` hears of each row written.
int CatalogueExportCommand(const ExportOptions& options, std::ostream& out, std::ostream& err,
                           const RowsDone& progress = {});

}  // namespace appdetail::host
