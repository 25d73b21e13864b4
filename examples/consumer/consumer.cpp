// The smallest complete host: loads the module, hands it the built-in sample
// catalogue and a recording sink, asks for three applications in German,
// walks the records and their packages, and decodes the missing-data report.
// Every reference it gets, it gives back; the comments say who owns what.
// On a failure it says so and exits at once, leaving the rest to the end of
// the process.
//
//   consumer [MODULE]     (default: the module of the installed SDK)
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "appdetail/appdetail.h"
#include "appdetail/hostkit/module_loader.h"
#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "appdetail/hostkit/report_text.h"
#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/hostkit/text_reader.h"

using namespace appdetail::hostkit;

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "consumer: %s\n", text.c_str());
    return 1;
}

// A text of a record, read by the kit with the two-call protocol (the length
// first, then the text). E_FAIL means the record has no such value.
template <class Interface>
std::string Text(Interface* object, TextGetter<Interface> getter) {
    WideText text;
    const HRESULT hr = ReadText(object, getter, &text);
    if (hr == E_FAIL) return "(absent)";
    return hr == S_OK ? ToUtf8(text) : "(unreadable)";
}

// Prints one package. `item` is the IUnknown that Next handed out.
bool PrintPackage(IUnknown* item) {
    IInstallPackage* package = nullptr;
    if (item->QueryInterface(IID_IInstallPackage, reinterpret_cast<void**>(&package)) != S_OK) return false;
    int64_t size = 0;
    package->GetSize(&size);
    std::printf("    package %s, %" PRId64 " bytes\n", Text(package, &IInstallPackage::GetLanguage).c_str(), size);
    package->Release();  // the reference QueryInterface added
    return true;
}

// Prints one record and its packages.
bool PrintRecord(IUnknown* item) {
    IApplicationDetail* record = nullptr;
    if (item->QueryInterface(IID_IApplicationDetail, reinterpret_cast<void**>(&record)) != S_OK) return false;
    int32_t id = 0;
    record->GetApplicationID(&id);
    IRecordCollection* packages = nullptr;  // a new collection, ours alone
    uint32_t count = 0;
    if (record->GetPackages(&packages) == S_OK) packages->GetCount(&count);
    std::printf("%d %s (%u packages)\n", id, Text(record, &IApplicationDetail::GetName).c_str(), count);
    bool ok = true;
    if (packages != nullptr) {
        IUnknown* package = nullptr;
        for (HRESULT hr = packages->First(&package); hr == S_OK; hr = packages->Next(&package)) {
            ok = PrintPackage(package) && ok;
            package->Release();  // each item comes with one reference, ours
        }
        packages->Release();
    }
    record->Release();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The module stays loaded until `module` goes, at the end of main.
    const LoadedModule module(argc > 1 ? argv[1] : APPDETAIL_MODULE);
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
    std::string error;
    if (OpenSampleCatalogue(kDefaultDetailTableNumber, OpenMode::ReadOnly, &database, &error) != S_OK)
        return Fail(error);
    context->SetDatabase(database);
    // 4. The sink. SetNotificationSink takes a reference of its own; we keep
    //    ours to read the messages afterwards.
    RecordingSink* sink = RecordingSink::Create();
    if (sink == nullptr) return Fail("no memory for the sink");
    context->SetNotificationSink(sink);
    context->SetDetailTableNumber(kDefaultDetailTableNumber);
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

    // 6. Walk the records: First, then Next until S_FALSE.
    bool ok = true;
    IUnknown* item = nullptr;
    for (HRESULT step = records->First(&item); step == S_OK; step = records->Next(&item)) {
        ok = PrintRecord(item) && ok;
        item->Release();
    }
    records->Release();
    service->Release();  // the service goes, and with it its database and sink references

    // 7. The report: S_DATA_MISSING says that one went to the sink.
    std::printf("result 0x%08X, request %s\n", static_cast<unsigned>(hr), FormatGuid(requestId).c_str());
    for (const PostedMessage& posted : sink->Messages()) {
        DecodedReport report;
        if (!DecodePostedReport(posted, &report, &error)) return Fail("malformed report: " + error);
        std::printf("%s", DescribeReport(report).c_str());
    }
    const bool reported = sink->MessageCount() == 1 && hr == S_DATA_MISSING;
    sink->Release();
    return ok && reported ? 0 : 1;
}
