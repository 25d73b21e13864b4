/*
 * Adapts the toolkit's record walk to the program's errors: the toolkit notes a fault in a
 * ReadFault, and Throw turns it into a RuntimeFailure.
 */
#include "query/record_reading.h"

#include "appdetail/hostkit/record_reader.h"
#include "cli/errors.h"
#include "cli/result_names.h"

namespace appdetail::host {
namespace {

// Throws the first fault a read met, in the program's words.
void Throw(const hostkit::ReadFault& fault) {
    if (!fault.happened()) return;
    // A fault without a method has no getter or code to name, so its text is the whole message.
    if (fault.method.empty()) throw RuntimeFailure(fault.text);
    throw RuntimeFailure(fault.method + " answered " + DescribeResult(fault.result));
}

}  // namespace

void StreamApplications(IRecordCollection* collection, bool withPackages, const std::function<void(uint32_t)>& begin,
                        const std::function<void(const ApplicationValues&)>& take) {
    hostkit::ReadFault fault;
    hostkit::StreamApplications<std::string>(collection, withPackages, &fault, begin,
                                             [&](ApplicationValues&& record) {
                                                 Throw(fault);
                                                 take(record);
                                             });
    // Catches a fault met outside the record callback, such as one in the walk itself.
    Throw(fault);
}

}  // namespace appdetail::host
