/*
 * Reads the module's records into plain UTF-8 values through the host kit's readers and turns the
 * faults they note into exceptions. Each call starts with a fresh ReadFault, lets the kit fill it,
 * and throws before any values are returned. Streaming also checks it at each record.
 */
#include "record_reading.h"

#include "appdetail/hostkit/record_reader.h"
#include "errors.h"
#include "result_names.h"

namespace appdetail::host {
namespace {

// Throws the first fault a read met, in the program's words.
void Throw(const hostkit::ReadFault& fault) {
    if (!fault.happened()) return;
    // A fault without a method name carries its whole message in text; otherwise the result code
    // is described, as in E_FAIL (0x80004005).
    if (fault.method.empty()) throw RuntimeFailure(fault.text);
    throw RuntimeFailure(fault.method + " answered " + DescribeResult(fault.result));
}

}  // namespace

PackageValues ReadPackage(IInstallPackage* package, IInstallPackageEx* extra) {
    hostkit::ReadFault fault;
    PackageValues values = hostkit::ReadPackage<std::string>(package, extra, &fault);
    Throw(fault);
    return values;
}

ApplicationValues ReadApplication(IApplicationDetail* record, bool withPackages) {
    hostkit::ReadFault fault;
    ApplicationValues values = hostkit::ReadApplication<std::string>(record, withPackages, &fault);
    Throw(fault);
    return values;
}

std::vector<ApplicationValues> ReadApplications(IRecordCollection* collection, bool withPackages) {
    hostkit::ReadFault fault;
    std::vector<ApplicationValues> records = hostkit::ReadApplications<std::string>(collection, withPackages, &fault);
    Throw(fault);
    return records;
}

void StreamApplications(IRecordCollection* collection, bool withPackages, const std::function<void(uint32_t)>& begin,
                        const std::function<void(const ApplicationValues&)>& take) {
    hostkit::ReadFault fault;
    hostkit::StreamApplications<std::string>(collection, withPackages, &fault, begin,
                                             [&](ApplicationValues&& record) {
                                                 // Checked before take, so no record reaches the
                                                 // caller once a fault is noted.
                                                 Throw(fault);
                                                 take(record);
                                             });
    // Catches a fault that no later record callback reported.
    Throw(fault);
}

}  // namespace appdetail::host
