// The protocol's recognizer alone, over the texts the module sends per ID.
#pragma once

namespace bench {

// Registers recognizer/counted, recognizer/terminated and recognizer/from-id.
void RegisterRecognizerBenchmarks();

}  // namespace bench
