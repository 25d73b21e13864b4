// Loads the module by path and finds its one export. C has no shared loader
// helper to reuse, so this host carries its own few lines over dlopen or
// LoadLibraryW.
#pragma once

#include "appdetail/appdetail.h"

// The factory of the module at `path`, or NULL (the reason on stderr). The
// module stays loaded until the process ends.
CreateServiceObjectFunction LoadServiceFactory(const char* path);

#if defined(_WIN32)
#include <wchar.h>

// The factory of the module `fileName` in the program's own folder, where a
// Windows host ships it, or NULL (the reason on stderr).
CreateServiceObjectFunction LoadServiceFactoryBesideProgram(const wchar_t* fileName);
#endif
