#include "module_loader.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#if defined(_WIN32)
#include <windows.h>

static CreateServiceObjectFunction LoadWide(const wchar_t* path) {
    HMODULE module = LoadLibraryW(path);
    if (module == NULL) {
        fprintf(stderr, "c-consumer: cannot load %ls (error %lu)\n", path, (unsigned long)GetLastError());
        return NULL;
    }
    // void (*)(void) between the two function types: a cast gcc takes as meant.
    CreateServiceObjectFunction factory =
        (CreateServiceObjectFunction)(void (*)(void))GetProcAddress(module, kCreateServiceObjectName);
    if (factory == NULL) fprintf(stderr, "c-consumer: %ls does not export CreateServiceObject\n", path);
    return factory;
}

CreateServiceObjectFunction LoadServiceFactory(const char* path) {
    wchar_t widePath[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH) == 0) {
        fprintf(stderr, "c-consumer: the module path is too long\n");
        return NULL;
    }
    return LoadWide(widePath);
}

CreateServiceObjectFunction LoadServiceFactoryBesideProgram(const wchar_t* fileName) {
    wchar_t path[MAX_PATH];
    const DWORD units = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (units == 0 || units == MAX_PATH) {
        fprintf(stderr, "c-consumer: the program's own path is unknown or longer than %d units\n", MAX_PATH);
        return NULL;
    }
    wchar_t* name = wcsrchr(path, L'\\');
    name = name != NULL ? name + 1 : path;
    if ((size_t)(name - path) + wcslen(fileName) + 1 > MAX_PATH) {
        fprintf(stderr, "c-consumer: the module's path would be longer than %d units\n", MAX_PATH);
        return NULL;
    }
    wcscpy(name, fileName);
    return LoadWide(path);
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
