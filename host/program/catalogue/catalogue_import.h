// catalogue import: a new catalogue from a catalogue document (see
// document_reader.h), every value checked against the reader that will read
// it, so that the catalogue holds nothing the module cannot read.
#pragma once

#include <cstdint>
#include <string>

namespace appdetail::host {

// Makes the catalogue `path` with its detail table numbered
// `detailTableNumber` from the document in the file `from` ('-': standard
// input), under the output-file rules (`replace`: --force). Throws
// UsageError for a file that may not be written (it exists, or is `from`),
// RuntimeFailure for a document that cannot be read or is refused ("... is
// refused at line 12: ..."), or a catalogue that cannot be written; nothing
// is left behind then.
void ImportCatalogueFile(const std::string& path, const std::string& from, int32_t detailTableNumber, bool replace);

}  // namespace appdetail::host
