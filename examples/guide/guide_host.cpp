// The host of the host developer's guide (docs/host-guide.md): every code
// block of the guide is cut from this file, between the "[snippet NAME]" and
// "[end]" comments, and a test checks that they stay the same
// (tests/examples/check_guide_snippets.py). It loads the module, configures a
// service, asks for three applications in German, reads every record, text
// and package, and decodes the missing-data report. Every reference it gets,
// it gives back: CI runs it under Valgrind.
//
//   guide-host [MODULE [CATALOGUE]]
//     MODULE     the module's path (default: on Windows the module beside the
//                program, elsewhere the installed SDK's)
//     CATALOGUE  a catalogue file, handed over to the service; without it,
//                the built-in sample, kept by the host and shared
#include <cinttypes>
#include <cstdio>
#include <string>

// [snippet includes]
#include "appdetail/appdetail.h"                 // interfaces, IDs, result codes
#include "appdetail/hostkit/module_loader.h"     // LoadedModule
#include "appdetail/hostkit/program_folder.h"    // FindProgramFolder
#include "appdetail/hostkit/recording_sink.h"    // RecordingSink
#include "appdetail/hostkit/report_decoder.h"    // DecodePostedReport
#include "appdetail/hostkit/report_text.h"       // DescribeReport, FormatGuid
#include "appdetail/hostkit/sample_catalogue.h"  // SqliteDatabase, OpenSampleCatalogue
#include "appdetail/hostkit/shared_database.h"   // ShareDatabase
#include "appdetail/hostkit/text.h"              // WideText, ToUtf16, ToUtf8
#include "appdetail/hostkit/text_reader.h"       // ReadText
#include "appdetail/ref_ptr.h"                   // appdetail::RefPtr
#include "appdetail/result_description.h"        // appdetail::DescribeResult

using appdetail::RefPtr;
using namespace appdetail::hostkit;
// [end]

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "guide-host: %s\n", text.c_str());
    return 1;
}

// Hands a catalogue file to the service. The host never touches `database`
// again: the service owns the reference and releases it when it goes.
HRESULT HandOverCatalogueFile(IServiceContext* context, const char* catalogueFile, std::string& error) {
    // [snippet hand-over]
    SqliteDatabase* database = nullptr;
    const HRESULT opened = SqliteDatabase::OpenFile(catalogueFile, OpenMode::ReadOnly, &database, &error);
    if (FAILED(opened)) return opened;  // `error` says why; `database` is null
    // `database` holds one reference, yours.
    // WARNING: SetDatabase takes over the reference you pass; it does not
    // AddRef. From here on `database` is the service's: do not use or
    // release it. (SetNotificationSink, beside it, adds a reference of its own.)
    context->SetDatabase(database);
    database = nullptr;
    // [end]
    return S_OK;
}

// Reads one record's values and packages and prints them.
void PrintRecord(IApplicationDetail* record) {
    // [snippet read-values]
    int32_t id = 0;
    record->GetApplicationID(&id);  // E_FAIL when absent: id stays 0
    WideText name;
    HRESULT hr = ReadText(record, &IApplicationDetail::GetName, &name);
    // S_OK: name holds the text; E_FAIL: the record has no name; anything else: the getter's fault
    std::printf("%d %s\n", id, hr == S_OK ? ToUtf8(name).c_str() : "(no name)");
    // [end]

    // [snippet packages]
    IRecordCollection* packages = nullptr;
    if (record->GetPackages(&packages) == S_OK) {
        IUnknown* item = nullptr;
        for (HRESULT step = packages->First(&item); step == S_OK; step = packages->Next(&item)) {
            IInstallPackage* package = nullptr;
            if (item->QueryInterface(IID_IInstallPackage, reinterpret_cast<void**>(&package)) == S_OK) {
                int64_t size = 0;
                package->GetSize(&size);  // bytes, 64-bit
                std::printf("    package of %" PRId64 " bytes\n", size);
                package->Release();
            }
            item->Release();
        }
        packages->Release();
    }
    // [end]
}

#if defined(_WIN32) && defined(APPDETAIL_MODULE_FILE)  // (in the appdetail tree the tests name the module)
// [snippet module-beside]
// The module shipped beside this program (the build copies it there), in
// the program's own folder as the kit finds it: never the current folder.
// Empty, with `error` saying why, when the folder cannot be had.
std::string ModuleBesideProgram(std::string& error) {
    const ProgramFolder folder = FindProgramFolder();  // any length, \\?\ paths too
    if (!folder.found()) {
        error = folder.error;
        return std::string();
    }
    return folder.path + "\\" + APPDETAIL_MODULE_FILE;  // "appdetail.dll"
}
// [end]
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32) && defined(APPDETAIL_MODULE_FILE)
    std::string whyNot;
    const std::string path = argc > 1 ? argv[1] : ModuleBesideProgram(whyNot);
    if (path.empty()) return Fail(whyNot);
#elif defined(APPDETAIL_MODULE)
    const std::string path = argc > 1 ? argv[1] : APPDETAIL_MODULE;
#else
    if (argc < 2) return Fail("usage: guide-host MODULE [CATALOGUE]");
    const std::string path = argv[1];
#endif
    const char* catalogueFile = argc > 2 ? argv[2] : nullptr;

    // [snippet load]
    LoadedModule module(path);                          // a path without a folder: the current folder
    if (!module.loaded()) return Fail(module.error());  // names the path and the system's reason
    CreateServiceObjectFunction create = module.factory();
    IApplicationDetailService* service = nullptr;
    HRESULT hr = create(&IID_IApplicationDetailService, reinterpret_cast<void**>(&service));
    if (hr != S_OK) return Fail("CreateServiceObject failed");  // service is left as it was, not null
    // [end]

    // [snippet configure]
    IServiceContext* context = nullptr;
    if (service->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)) != S_OK)
        return Fail("the service does not answer IServiceContext");
    // The detail table number starts at 0 ("Table_0_Detail"): set it first.
    context->SetDetailTableNumber(kSampleDetailTableNumber);  // "Table_1000_Detail", the sample's
    RecordingSink* sink = RecordingSink::Create();            // one reference, yours
    if (sink == nullptr) return Fail("no memory for the sink");
    context->SetNotificationSink(sink);  // adds its own; you keep yours
    context->SetClientTag(42);           // echoed in every report
    // [end]

    // The catalogue: a file handed over, or the sample kept by the host (to
    // ask it why a statement failed after the query) and shared.
    std::string error;
    RefPtr<SqliteDatabase> kept;
    if (catalogueFile != nullptr) {
        if (FAILED(HandOverCatalogueFile(context, catalogueFile, error))) return Fail(error);
    } else {
        // [snippet share]
        // The host keeps its own reference, in a RefPtr that releases it at
        // the end; ShareDatabase adds one more, for the service to own.
        RefPtr<SqliteDatabase> database;
        if (OpenSampleCatalogue(kSampleDetailTableNumber, OpenMode::ReadOnly, database.put(), &error) != S_OK)
            return Fail(error);
        if (ShareDatabase(context, database.get()) != S_OK) return Fail("SetDatabase failed");
        // [end]
        kept = std::move(database);
    }
    context->Release();  // the service stays configured

    // [snippet query]
    DetailQueryRequest request = {};             // the first field is not read
    const WideText language = ToUtf16("de-DE");  // at most 32 units; a shorter one ends at a zero
    language.copy(request.language, language.size());
    const int32_t ids[] = {3001, 3008, 9999};
    IRecordCollection* records = nullptr;
    GUID requestId = {};
    hr = service->QueryApplicationDetails(request, ids, 3, &records, &requestId);
    if (FAILED(hr)) return Fail("QueryApplicationDetails failed");  // records is left as it was
    // [end]

    // [snippet walk]
    IUnknown* item = nullptr;
    for (HRESULT step = records->First(&item); step == S_OK; step = records->Next(&item)) {
        IApplicationDetail* record = nullptr;
        if (item->QueryInterface(IID_IApplicationDetail, reinterpret_cast<void**>(&record)) == S_OK) {
            PrintRecord(record);
            record->Release();
        }
        item->Release();
    }
    records->Release();
    // [end]
    if (kept && !kept->LastError().empty()) std::printf("last failed statement: %s\n", kept->LastError().c_str());

    // [snippet report]
    // "result S_DATA_MISSING (0x02000001), request {...}"
    std::printf("result %s, request %s\n", appdetail::DescribeResult(hr).c_str(), FormatGuid(requestId).c_str());
    for (const PostedMessage& posted : sink->Messages()) {
        DecodedReport report;
        if (!DecodePostedReport(posted, &report, &error)) return Fail(error);  // names the fault and its offset
        std::printf("%s", DescribeReport(report).c_str());
    }
    // [end]

    // [snippet release]
    service->Release();  // the service goes, and gives back its database and sink references
    sink->Release();     // yours
    // The RefPtr that kept the host's database reference (snippet "share")
    // releases it when it goes; `module` unloads the module last, after
    // every object it made is gone.
    // [end]
    return hr == S_DATA_MISSING ? 0 : 1;
}
