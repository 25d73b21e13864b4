#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L  // getcwd under -std=c99
#endif

#include "module_loader.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#if defined(_WIN32)
#include <windows.h>

// Windows names are at most 32,767 units long; every buffer below grows
// until the name fits, up to that.
enum { kLongestName = 32768 };

// Loads the module at the absolute `path` and nowhere else: neither it nor
// the DLLs it imports come from the DLL search path, only from its own
// folder and the system folder. Frees `path`.
static CreateServiceObjectFunction LoadAbsolute(wchar_t* path) {
    HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == NULL) {
        const DWORD code = GetLastError();
        char* reason = NULL;
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       NULL, code, 0, (char*)&reason, 0, NULL);
        if (reason != NULL) reason[strcspn(reason, "\r\n")] = '\0';  // one line
        fprintf(stderr, "c-consumer: cannot load %ls: %s (error %lu)\n", path, reason != NULL ? reason : "",
                (unsigned long)code);
        LocalFree(reason);
        free(path);
        return NULL;
    }
    // void (*)(void) between the two function types: a cast gcc takes as meant.
    CreateServiceObjectFunction factory =
        (CreateServiceObjectFunction)(void (*)(void))GetProcAddress(module, kCreateServiceObjectName);
    if (factory == NULL) fprintf(stderr, "c-consumer: %ls does not export CreateServiceObject\n", path);
    free(path);
    return factory;
}

CreateServiceObjectFunction LoadServiceFactory(const char* path) {
    // The path as the command line gave it (the ANSI code page), widened...
    const int units = MultiByteToWideChar(CP_ACP, 0, path, -1, NULL, 0);
    wchar_t* wide = units > 0 ? malloc((size_t)units * sizeof *wide) : NULL;
    if (wide == NULL || MultiByteToWideChar(CP_ACP, 0, path, -1, wide, units) == 0) {
        fprintf(stderr, "c-consumer: cannot read the module path\n");
        free(wide);
        return NULL;
    }
    // ...then made absolute against the current folder, so that a bare name
    // is never looked up on the search path.
    const DWORD size = GetFullPathNameW(wide, 0, NULL, NULL);
    wchar_t* full = size > 0 ? malloc((size_t)size * sizeof *full) : NULL;
    const DWORD length = full != NULL ? GetFullPathNameW(wide, size, full, NULL) : 0;
    free(wide);
    if (length == 0 || length >= size) {
        fprintf(stderr, "c-consumer: cannot make the module path absolute\n");
        free(full);
        return NULL;
    }
    return LoadAbsolute(full);
}

CreateServiceObjectFunction LoadServiceFactoryBesideProgram(const wchar_t* fileName) {
    // The program's own file, in a buffer that grows until the whole name
    // fits: one that fills the buffer may have been cut short.
    DWORD size = MAX_PATH;
    wchar_t* path = NULL;
    for (;;) {
        wchar_t* grown = realloc(path, size * sizeof *path);
        if (grown == NULL) break;
        path = grown;
        const DWORD units = GetModuleFileNameW(NULL, path, size);
        if (units == 0) break;
        if (units < size) {
            wchar_t* separator = wcsrchr(path, L'\\');
            if (separator == NULL) break;
            const size_t folder = (size_t)(separator - path) + 1;  // with the separator
            wchar_t* module = malloc((folder + wcslen(fileName) + 1) * sizeof *module);
            if (module == NULL) break;
            memcpy(module, path, folder * sizeof *module);
            wcscpy(module + folder, fileName);
            free(path);
            return LoadAbsolute(module);
        }
        if (size >= kLongestName) break;
        size *= 2;
    }
    fprintf(stderr, "c-consumer: cannot find the program's own folder\n");
    free(path);
    return NULL;
}
#else
#include <dlfcn.h>
#include <unistd.h>

// `path` made absolute against the current folder (a new string, or NULL),
// so that dlopen never looks a bare name up on the library search path.
static char* Absolute(const char* path) {
    if (path[0] == '/') {
        char* copy = malloc(strlen(path) + 1);
        if (copy != NULL) strcpy(copy, path);
        return copy;
    }
    size_t size = 256;
    char* folder = NULL;
    for (;;) {  // the current folder, in a buffer that grows until it fits
        char* grown = realloc(folder, size);
        if (grown == NULL) break;
        folder = grown;
        if (getcwd(folder, size) != NULL) {
            char* absolute = malloc(strlen(folder) + 1 + strlen(path) + 1);
            if (absolute != NULL) sprintf(absolute, "%s/%s", folder, path);
            free(folder);
            return absolute;
        }
        if (errno != ERANGE) break;
        size *= 2;
    }
    free(folder);
    return NULL;
}

CreateServiceObjectFunction LoadServiceFactory(const char* path) {
    char* absolute = Absolute(path);
    if (absolute == NULL) {
        fprintf(stderr, "c-consumer: cannot make the module path absolute: %s\n", strerror(errno));
        return NULL;
    }
    void* module = dlopen(absolute, RTLD_NOW | RTLD_LOCAL);
    free(absolute);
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
