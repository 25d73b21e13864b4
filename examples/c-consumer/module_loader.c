#include "module_loader.h"

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>

CreateServiceObjectFunction LoadServiceFactory(const char* path) {
    wchar_t widePath[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH) == 0) {
        fprintf(stderr, "c-consumer: the module path is too long\n");
        return NULL;
    }
    HMODULE module = LoadLibraryW(widePath);
    if (module == NULL) {
        fprintf(stderr, "c-consumer: cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
        return NULL;
    }
    // void (*)(void) between the two function types: a cast gcc takes as meant.
    CreateServiceObjectFunction factory =
        (CreateServiceObjectFunction)(void (*)(void))GetProcAddress(module, kCreateServiceObjectName);
    if (factory == NULL) fprintf(stderr, "c-consumer: %s does not export CreateServiceObject\n", path);
    return factory;
}
#else
#include <dlfcn.h>

CreateServiceObjectFunction LoadServiceFactory(const char* path) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        fprintf(stderr, "c-consumer: cannot load the module: %s\n", dlerror());
        return NULL;
    }
    void* symbol = dlsym(module, kCreateServiceObjectName);
    if (symbol == NULL) {
        fprintf(stderr, "c-consumer: %s does not export CreateServiceObject\n", path);
        return NULL;
    }
    // ISO C has no conversion from an object pointer to a function pointer;
    // POSIX promises that the bits of dlsym's answer are the function's address.
    CreateServiceObjectFunction factory;
    memcpy(&factory, &symbol, sizeof factory);
    return factory;
}
#endif
