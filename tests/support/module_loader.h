// The built module for tests that load it by path, through the toolkit's
// loader (appdetail/hostkit/module_loader.h).
#pragma once

#include <string>

#include "appdetail/hostkit/module_loader.h"

namespace testing_support {

using appdetail::hostkit::LoadedModule;

// The module built beside the test programs.
std::string BuiltModulePath();

}  // namespace testing_support
