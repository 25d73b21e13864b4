// The module's one export and, on Windows, its entry point.
#include "appdetail/appdetail.h"
#include "module/service_factory.h"

#if defined(_WIN32)
// Nothing of the module's own happens at load or unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#define APPDETAIL_EXPORT
#else
#define APPDETAIL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" APPDETAIL_EXPORT HRESULT APPDETAIL_CALL CreateServiceObject(const IID* iid, void** object) {
    return appdetail::CreateService(iid, object);
}
