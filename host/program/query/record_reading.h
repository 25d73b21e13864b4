// Reads the module's records into plain values (query_result.h) with the
// toolkit's record reader. Every getter answer other than S_OK and the
// E_FAIL of an absent value is a fault of the module: the first throws
// RuntimeFailure naming the getter and the code, once the read is done.
#pragma once

#include <functional>

#include "appdetail/interfaces.h"
#include "query/query_result.h"

namespace appdetail::host {

// Throws the first fault a read met, in the program's words (RuntimeFailure
// naming the getter and the code); nothing when none happened.
void ThrowReadFault(const hostkit::ReadFault& fault);

// Walks a collection from First to the S_FALSE of Next, asking every item
// for IApplicationDetail, and reads each, keeping nothing: `begin` gets the
// count of records, `take` each record as it is read (with its packages when
// `withPackages`; a GetPackages failure is recorded, not thrown). The first
// fault throws as soon as the record that met it is read, before `take` sees
// it; so does an item that does not answer the interface.
void StreamApplications(IRecordCollection* collection, bool withPackages, const std::function<void(uint32_t)>& begin,
                        const std::function<void(const ApplicationValues&)>& take);

}  // namespace appdetail::host
