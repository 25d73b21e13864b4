// catalogue import: a new catalogue from a catalogue document (see
// document_reader.h), read in one pass and written row by row as it is
// read, every value first checked against the reader that will read it, so
// that the catalogue holds nothing the module cannot read.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue_progress.h"

namespace appdetail::host {

// Makes the catalogue `path` with its detail table numbered
// `detailTableNumber` from the document in the file `from` ('-': standard
// input), under the output-file rules (`replace`: --force), telling
// `progress` of each row written. Throws UsageError for a file that may not
// be written (it exists, or is `from`), RuntimeFailure for a document that
// cannot be read or is refused ("... is refused at line 12, column 5: ..."),
// or a catalogue that cannot be written; nothing is left behind then.
void ImportCatalogueFile(const std::string& path, const std::string& from, int32_t detailTableNumber, bool replace,
                         const RowsDone& progress = {});

}  // namespace appdetail::host
