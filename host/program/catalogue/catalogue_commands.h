// The catalogue commands that move a catalogue's data in and out: import
// from a catalogue document, export to one. Each writes its output to `out`,
// the line that says which file it wrote to `err`,
// answers the exit code or throws UsageError or RuntimeFailure (errors.h).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace appdetail::host {

// `replace`: --force.
int CatalogueImportCommand(const std::string& path, const std::string& from, int32_t detailTableNumber, bool replace,
                           std::ostream& err);

// To standard output (`out`), or to the file `to` under the output-file
// rules (`force` lets it replace an existing file).
int CatalogueExportCommand(const std::string& path, int32_t detailTableNumber, const std::string& to, bool force,
                           std::ostream& out, std::ostream& err);

}  // namespace appdetail::host
