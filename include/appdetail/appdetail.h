// Everything a host compiles against to use the appdetail module.
//
// The module exports one function, CreateServiceObject. Ask it for
// IID_IApplicationDetailService (or IID_IReservedService); the object comes
// back holding one reference, the caller's. Configure it through
// IServiceContext (QueryInterface), then call QueryApplicationDetails.
// The headers serve C99 and later and C++11 and later (base_types.h says how).
#pragma once

#include "appdetail/base_types.h"
#include "appdetail/host_database.h"
#include "appdetail/interface_ids.h"
#include "appdetail/interfaces.h"
#include "appdetail/notification_sink.h"
#include "appdetail/report_format.h"

// The factory's signature, for hosts that resolve it by name at run time.
//   E_POINTER      null out address (nothing made);
//   E_NOINTERFACE  neither service ID (the out value is left as it was);
//   E_OUTOFMEMORY  the object could not be allocated (left as it was);
//   S_OK           *object holds the new service's primary interface.
typedef HRESULT(APPDETAIL_CALL* CreateServiceObjectFunction)(const IID* iid, void** object);

// The factory's export name, for dlsym and GetProcAddress.
#if defined(__cplusplus)
constexpr const char kCreateServiceObjectName[] = "CreateServiceObject";
#else
static const char kCreateServiceObjectName[] = "CreateServiceObject";
#endif
