// The appdetail module, loaded by path at run time through the toolkit's
// loader, with its one export resolved by name. The program reaches the
// module only through this factory and the public interfaces it yields.
#pragma once

#include <string>

#include "appdetail/appdetail.h"
#include "appdetail/hostkit/module_loader.h"

namespace appdetail::host {

class ModuleLibrary {
public:
    // Loads the module at `path` and resolves CreateServiceObject. Throws
    // RuntimeFailure naming the path and the system's reason when the file
    // does not load or lacks the export. A path without a folder names a
    // file in the current folder, never one on the system's library path.
    explicit ModuleLibrary(const std::string& path);

    CreateServiceObjectFunction factory() const noexcept { return module_.factory(); }
    const std::string& path() const noexcept { return module_.path(); }

private:
    hostkit::LoadedModule module_;
};

// The module the program loads without --module: the one beside the program
// (a build puts both in one folder), else the one in the library folder of
// an installed tree (<prefix>/bin/appdetail-host, <prefix>/lib/<module>).
// When neither exists, the path beside the program, so that the error names
// where the module was expected.
std::string DefaultModulePath();

}  // namespace appdetail::host
