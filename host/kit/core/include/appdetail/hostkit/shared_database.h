// Handing a database to a service while keeping your own reference.
//
// IServiceContext::SetDatabase takes over the reference its caller passes: it
// makes no AddRef (unlike SetNotificationSink). A host that goes on using the
// database, or holds it in a RefPtr that releases it later, must give the
// module a reference of its own. ShareDatabase does that in one call.
#pragma once

#include "appdetail/host_database.h"
#include "appdetail/interfaces.h"

namespace appdetail::hostkit {

// AddRefs `database` for the module and hands that reference to
// context->SetDatabase; the caller's own reference stays the caller's.
//   S_OK:      the service holds the database (and gives back the one it held);
//   E_POINTER: `context` is null; nothing is called;
//   otherwise: SetDatabase's failure, and the reference added for it is
//              released again, so the count is where it was.
// A null `database` clears the service's database, as SetDatabase(nullptr).
HRESULT ShareDatabase(IServiceContext* context, IHostDatabase* database) noexcept;

}  // namespace appdetail::hostkit
