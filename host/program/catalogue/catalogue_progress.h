// How the catalogue commands that walk a catalogue's rows (import, export,
// check) tell an observer how far they are, so that a progress display can
// be wired to them: each calls it with the rows done so far, the count
// growing, at most once per row. An empty one is never called.
#pragma once

#include <cstdint>
#include <functional>

namespace appdetail::host {

using RowsDone = std::function<void(uint64_t rows)>;

}  // namespace appdetail::host
