// The smallest complete host: loads the module, hands it the built-in sample
// catalogue and a recording sink, asks for three applications in German,
// reads the records and their packages with the kit's record reader, and
// decodes the missing-data report.
// Every reference it gets, it gives back; the comments say who owns what.
// On a failure it says so and exits at once, leaving the rest to the end of
// the process.
//
//   consumer [MODULE]     (default: on Windows the module beside the program,
//                          elsewhere the module of the installed SDK)
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "appdetail/appdetail.h"
#include "appdetail/hostkit/module_loader.h"
#include "appdetail/hostkit/program_folder.h"
#include "appdetail/hostkit/record_reader.h"
#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "appdetail/hostkit/report_text.h"
#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/result_description.h"

using namespace appdetail::hostkit;

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "consumer: %s\n", text.c_str());
    return 1;
}

// Prints one record and its packages, as the kit's record reader read them.
void PrintRecord(const ApplicationValuesOf<std::string>& record) {
    std::printf("%d %s (%zu packages)\n", record.applicationId.value_or(0), record.name.value_or("(absent)").c_str(),
                record.packages.size());
    for (const PackageValuesOf<std::string>& package : record.packages)
        std::printf("    package %s, %" PRId64 " bytes\n", package.language.value_or("(absent)").c_str(),
                    package.size.value_or(0));
}

// The module to load without an argument. On Windows the build copies it
// beside the program, which ships with it: the kit finds the program's own
// folder (never the current one); elsewhere the SDK's, where it is
// installed on this machine.
std::string DefaultModule(std::string* error) {
#if defined(_WIN32)
    const ProgramFolder folder = FindProgramFolder();
    if (!folder.found()) {
        *error = folder.error;
        return std::string();
    }
    return folder.path + "\\" + APPDETAIL_MODULE_FILE;
#else
    (void)error;
    return APPDETAIL_MODULE;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // The module stays loaded until `module` goes, at the end of main.
    std::string error;
    const std::string path = argc > 1 ? argv[1] : DefaultModule(&error);
    if (path.empty()) return Fail(error);
    const LoadedModule module(path);
    if (!module.loaded()) return Fail(module.error());
    const CreateServiceObjectFunction create = module.factory();

    // 1. The service, holding one reference: ours.
    IApplicationDetailService* service = nullptr;
    if (create(&IID_IApplicationDetailService, reinterpret_cast<void**>(&service)) != S_OK)
        return Fail("CreateServiceObject failed");
    // 2. Its configuration interface: one more reference on the same object.
    IServiceContext* context = nullptr;
    if (service->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)) != S_OK)
        return Fail("the service does not answer IServiceContext");

    // 3. The catalogue. SetDatabase adopts the reference we pass: from here
    //    on the service owns it, and we neither use nor release `database`.
    SqliteDatabase* database = nullptr;
    if (OpenSampleCatalogue(kSampleDetailTableNumber, OpenMode::ReadOnly, &database, &error) != S_OK)
        return Fail(error);
    context->SetDatabase(database);
    // 4. The sink. SetNotificationSink takes a reference of its own; we keep
    //    ours to read the messages afterwards.
    RecordingSink* sink = RecordingSink::Create();
    if (sink == nullptr) return Fail("no memory for the sink");
    context->SetNotificationSink(sink);
    context->SetDetailTableNumber(kSampleDetailTableNumber);
    context->SetClientTag(42);
    context->Release();

    // 5. The query: 3001 and 3008 exist (3008 has no German name), 9999 does not.
    DetailQueryRequest request = {};
    const WideText language = ToUtf16("de-DE");
    language.copy(request.language, language.size());
    const int32_t ids[] = {3001, 3008, 9999};
    IRecordCollection* records = nullptr;
    GUID requestId = {};
    const HRESULT hr = service->QueryApplicationDetails(request, ids, 3, &records, &requestId);
    if (FAILED(hr)) return Fail("QueryApplicationDetails failed");

    // 6. Read the records and their packages (the kit walks First, then Next
    //    until S_FALSE, and gives back every reference it gets), then print.
    ReadFault fault;
    const std::vector<ApplicationValuesOf<std::string>> read = ReadApplications<std::string>(records, true, &fault);
    records->Release();
    const bool ok = !fault.happened();
    if (!ok) std::fprintf(stderr, "consumer: %s\n", fault.text.empty() ? fault.method.c_str() : fault.text.c_str());
    for (const ApplicationValuesOf<std::string>& record : read) PrintRecord(record);
    service->Release();  // the service goes, and with it its database and sink references

    // 7. The report: S_DATA_MISSING says that one went to the sink.
    std::printf("result %s, request %s\n", appdetail::DescribeResult(hr).c_str(), FormatGuid(requestId).c_str());
    for (const PostedMessage& posted : sink->Messages()) {
        DecodedReport report;
        if (!DecodePostedReport(posted, &report, &error)) return Fail("malformed report: " + error);
        std::printf("%s", DescribeReport(report).c_str());
    }
    const bool reported = sink->MessageCount() == 1 && hr == S_DATA_MISSING;
    sink->Release();
    return ok && reported ? 0 : 1;
}
