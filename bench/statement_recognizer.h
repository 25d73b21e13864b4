// The protocol's recognizer alone, over the texts the module sends per ID.
#pragma once

namespace bench {

// Registers recognizer/counted and recognizer/terminated.
void RegisterRecognizerBenchmarks();

}  // namespace bench
