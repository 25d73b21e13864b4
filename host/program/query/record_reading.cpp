/*
 * Streams a collection's records one at a time to a caller's function and turns the first read
 * fault into an exception; one `ReadFault` is shared by the reader and the checks here.
 */
#include "query/record_reading.h"

#include "appdetail/hostkit/record_reader.h"
#include "cli/errors.h"
#include "cli/result_names.h"

namespace appdetail::host {
void ThrowReadFault(const hostkit::ReadFault& fault) {
    if (!fault.happened()) return;
    if (fault.method.empty()) throw RuntimeFailure(fault.text);
    throw RuntimeFailure(fault.method + " answered " + DescribeResult(fault.result));
}

void StreamApplications(IRecordCollection* collection, bool withPackages, const std::function<void(uint32_t)>& begin,
                        const std::function<void(const ApplicationValues&)>& take) {
    hostkit::ReadFault fault;
    hostkit::StreamApplications<std::string>(collection, withPackages, &fault, begin, [&](ApplicationValues&& record) {
        ThrowReadFault(fault);
        take(record);
    });
    // Catches a fault that no later `take` call had the chance to report.
    ThrowReadFault(fault);
}

}  // namespace appdetail::host
