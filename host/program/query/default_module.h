// The module appdetail-host loads without --module: the one installed with
// the program, found from the program's own folder, never from the current
// folder or a search path.
#pragma once

#include <string>

namespace appdetail::host {

// The module beside the program (a build puts both in one folder, as does
// the Windows SDK), else the one in the library folder of an installed Linux
// tree (<prefix>/bin/appdetail-host, <prefix>/lib/<module>). When neither
// exists, the path beside the program, so that the error names where the
// module was expected. Throws RuntimeFailure when the program's own folder
// cannot be found.
std::string DefaultModulePath();

}  // namespace appdetail::host
