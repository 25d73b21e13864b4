// Loads the module by path and finds its one export. A C host cannot use the
// toolkit's C++ LoadedModule, so this one carries its own lines, with the same
// care: the path is made absolute first (a relative one against the current
// folder) and opened by that path alone, with dlopen, or on Windows with
// LoadLibraryExW and LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
// LOAD_LIBRARY_SEARCH_SYSTEM32, so that neither the module nor what it
// imports comes from the search path.
#pragma once

#include "appdetail/appdetail.h"

// The factory of the module at `path`, or NULL (the reason on stderr). The
// module stays loaded until the process ends.
CreateServiceObjectFunction LoadServiceFactory(const char* path);

#if defined(_WIN32)
#include <wchar.h>

// The factory of the module `fileName` in the program's own folder, where a
// Windows host ships it, or NULL (the reason on stderr). The program's own
// path is had at any length; when it cannot be had, nothing is loaded (never
// a module from the current folder).
CreateServiceObjectFunction LoadServiceFactoryBesideProgram(const wchar_t* fileName);
#endif
