// The built module for tests that load it by path, through the toolkit's
// loader (appdetail/hostkit/module_loader.h).
#pragma once

#include <string>

#include "appdetail/hostkit/module_loader.h"

namespace testing_support {

using appdetail::hostkit::LoadedModule;

// The module built beside the test programs.
std::string BuiltModulePath();

// What the loaded module at `path` exports under `name` (null when nothing),
// found from the system's own loader: shows what any host resolving the
// name would get. The module must be loaded already; this loads nothing.
void* ExportOf(const std::string& path, const char* name);

}  // namespace testing_support
