// A host written in C99 against the C declarations of the public headers: it
// loads the module, hands it a catalogue held in memory (memory_catalogue.c,
// its own IHostDatabase and IHostRecordset) and a recording sink, asks for
// three applications in German, walks every record and package with every
// getter, and decodes the missing-data report. Every reference it gets, it
// gives back, and it checks at the end that the module gave back its own.
//
//   c-consumer [MODULE]     (default: on Windows the module beside the program,
//                            elsewhere the module of the installed SDK)
#define COBJMACROS  // the call macros of IUnknown (IUnknown_QueryInterface, IUnknown_Release)

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "appdetail/appdetail.h"
#include "appdetail/result_description.h"
#include "appdetail/two_call_text.h"
#include "memory_catalogue.h"
#include "module_loader.h"
#include "report_sink.h"

// Prints a text read with the two-call protocol (appdetail/two_call_text.h),
// narrowed; E_FAIL means the value is absent.
static void PrintText(const char* label, HRESULT hr, wchar16* text, uint32_t length) {
    printf(" %s=", label);
    if (hr == E_FAIL) {
        printf("(absent)");
        return;
    }
    if (hr != S_OK) {
        char described[APPDETAIL_RESULT_TEXT_SIZE];
        printf("(unread: %s)", AppdetailDescribeResult(hr, described, sizeof described));
        return;
    }
    for (uint32_t i = 0; i < length; ++i) putchar(text[i] < 128 ? (char)text[i] : '?');
    free(text);
}

// Reads and prints one text: PRINT_TEXT("name", AppdetailReadName, record).
#define PRINT_TEXT(label, reader, object)                    \
    do {                                                     \
        wchar16* text = NULL;                                \
        uint32_t length = 0;                                 \
        const HRESULT read = reader(object, &text, &length); \
        PrintText(label, read, text, length);                \
    } while (0)

// Prints one package through both of its interfaces. `item` is what Next handed out.
static int PrintPackage(IUnknown* item) {
    IInstallPackage* package = NULL;
    IInstallPackageEx* extra = NULL;
    if (IUnknown_QueryInterface(item, &IID_IInstallPackage, (void**)&package) != S_OK) return 0;
    if (IUnknown_QueryInterface(item, &IID_IInstallPackageEx, (void**)&extra) != S_OK) {
        IInstallPackage_Release(package);
        return 0;
    }
    int64_t size = 0;
    int64_t installSize = 0;
    uint8_t method = 0;
    IInstallPackage_GetSize(package, &size);
    IInstallPackage_GetInstallMethod(package, &method);
    IInstallPackageEx_GetInstallSize(extra, &installSize);
    printf("    package");
    PRINT_TEXT("language", AppdetailReadLanguage, package);
    printf(" size=%" PRId64 " method=%u install=%" PRId64, size, (unsigned)method, installSize);
    PRINT_TEXT("url", AppdetailReadPackageURL, package);
    PRINT_TEXT("config", AppdetailReadConfigString, extra);
    printf("\n");
    IInstallPackageEx_Release(extra);  // both references QueryInterface added
    IInstallPackage_Release(package);
    return 1;
}

// Prints one record with every value and its packages; answers the package count.
static uint32_t PrintRecord(IUnknown* item, int* ok) {
    IApplicationDetail* record = NULL;
    if (IUnknown_QueryInterface(item, &IID_IApplicationDetail, (void**)&record) != S_OK) {
        *ok = 0;
        return 0;
    }
    int32_t id = 0;
    int32_t order = 0;
    double date = 0;
    double price = 0;
    IApplicationDetail_GetApplicationID(record, &id);
    IApplicationDetail_GetOrderIndex(record, &order);
    IApplicationDetail_GetReleaseDate(record, &date);
    IApplicationDetail_GetPrice(record, &price);
    printf("%d order=%d date=%.1f price=%.2f", (int)id, (int)order, date, price);
    PRINT_TEXT("name", AppdetailReadName, record);
    PRINT_TEXT("company", AppdetailReadCompany, record);
    PRINT_TEXT("version", AppdetailReadVersion, record);
    PRINT_TEXT("icon", AppdetailReadIconURL, record);
    PRINT_TEXT("description", AppdetailReadDescription, record);
    PRINT_TEXT("unit", AppdetailReadPriceUnit, record);
    PRINT_TEXT("url", AppdetailReadDetailURL, record);
    printf("\n");

    IRecordCollection* packages = NULL;  // a new collection, ours alone
    uint32_t count = 0;
    if (IApplicationDetail_GetPackages(record, &packages) == S_OK) {
        IRecordCollection_GetCount(packages, &count);
        IUnknown* package = NULL;
        for (HRESULT hr = IRecordCollection_First(packages, &package); hr == S_OK;
             hr = IRecordCollection_Next(packages, &package)) {
            if (!PrintPackage(package)) *ok = 0;
            IUnknown_Release(package);  // each item comes with one reference, ours
        }
        IRecordCollection_Release(packages);
    }
    IApplicationDetail_Release(record);
    return count;
}

static void PrintReport(const DecodedReport* report) {
    const GUID* g = &report->requestId;
    printf("report {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X} client tag %u language '%s'\n",
           (unsigned)g->Data1, (unsigned)g->Data2, (unsigned)g->Data3, g->Data4[0], g->Data4[1], g->Data4[2],
           g->Data4[3], g->Data4[4], g->Data4[5], g->Data4[6], g->Data4[7], (unsigned)report->clientTag,
           report->language);
    printf("  missing applications (%u):", (unsigned)kReportTagApplications);
    for (size_t i = 0; i < report->applicationCount; ++i) printf(" %u", (unsigned)report->applications[i]);
    printf("\n  missing strings (%u):", (unsigned)kReportTagStrings);
    for (size_t i = 0; i < report->stringCount; ++i) printf(" %u", (unsigned)report->strings[i]);
    printf("\n");
}

static int Fail(const char* text) {
    fprintf(stderr, "c-consumer: %s\n", text);
    return 1;
}

int main(int argc, char** argv) {
#if defined(_WIN32) && defined(APPDETAIL_MODULE_FILE)
    CreateServiceObjectFunction create =
        argc > 1 ? LoadServiceFactory(argv[1]) : LoadServiceFactoryBesideProgram(APPDETAIL_MODULE_FILE);
#elif defined(APPDETAIL_MODULE)
    CreateServiceObjectFunction create = LoadServiceFactory(argc > 1 ? argv[1] : APPDETAIL_MODULE);
#else
    if (argc < 2) return Fail("usage: c-consumer MODULE");
    CreateServiceObjectFunction create = LoadServiceFactory(argv[1]);
#endif
    if (create == NULL) return 1;

    // 1. The service, holding one reference: ours. 2. Its configuration
    //    interface: one more reference on the same object.
    IApplicationDetailService* service = NULL;
    IServiceContext* context = NULL;
    if (create(&IID_IApplicationDetailService, (void**)&service) != S_OK) return Fail("CreateServiceObject failed");
    if (IApplicationDetailService_QueryInterface(service, &IID_IServiceContext, (void**)&context) != S_OK)
        return Fail("the service does not answer IServiceContext");

    // 3. The catalogue: SetDatabase adopts our reference. The sink: the
    //    service takes a reference of its own, and we keep ours.
    int catalogueClosed = 0;
    IHostDatabase* catalogue = CreateMemoryCatalogue(&catalogueClosed);
    if (catalogue == NULL) return Fail("no memory for the catalogue");
    ReportSink sink;
    InitReportSink(&sink);
    IServiceContext_SetDatabase(context, catalogue);
    IServiceContext_SetNotificationSink(context, &sink.iface);
    IServiceContext_SetDetailTableNumber(context, kMemoryDetailTableNumber);
    IServiceContext_SetClientTag(context, 42);
    IServiceContext_Release(context);

    // 4. The query: 3001 and 3008 exist (3008 has no German name), 9999 does not.
    DetailQueryRequest request;
    memset(&request, 0, sizeof(request));
    const char* language = "de-DE";
    for (size_t i = 0; language[i] != 0; ++i) request.language[i] = (wchar16)language[i];
    const int32_t ids[] = {3001, 3008, 9999};
    IRecordCollection* records = NULL;
    GUID requestId;
    memset(&requestId, 0, sizeof(requestId));
    const HRESULT hr =
        IApplicationDetailService_QueryApplicationDetails(service, request, ids, 3, &records, &requestId);
    if (FAILED(hr)) return Fail("QueryApplicationDetails failed");

    // 5. Every record and package: First, then Next until S_FALSE.
    int ok = 1;
    uint32_t recordCount = 0;
    uint32_t packageCount = 0;
    IRecordCollection_GetCount(records, &recordCount);
    IUnknown* item = NULL;
    for (HRESULT step = IRecordCollection_First(records, &item); step == S_OK;
         step = IRecordCollection_Next(records, &item)) {
        packageCount += PrintRecord(item, &ok);
        IUnknown_Release(item);
    }
    IRecordCollection_Release(records);
    IApplicationDetailService_Release(service);  // with it go its catalogue and sink references
    printf("result 0x%08X: %u records, %u packages\n", (unsigned)hr, (unsigned)recordCount, (unsigned)packageCount);

    // 6. The report: S_DATA_MISSING says that one went to the sink, under the
    //    GUID the query answered.
    DecodedReport report;
    int reported =
        hr == S_DATA_MISSING && sink.messageCount == 1 && DecodeReport(sink.messages[0], sink.lengths[0], &report);
    if (reported) {
        PrintReport(&report);
        reported = memcmp(&report.requestId, &requestId, sizeof(GUID)) == 0 && report.clientTag == 42 &&
                   report.applicationCount == 1 && report.applications[0] == 9999 && report.stringCount == 1 &&
                   report.strings[0] == 108;
    }
    const int returned = catalogueClosed && sink.references == 1;
    printf("references given back: %s\n", returned ? "all" : "NOT ALL");
    FreeReportSink(&sink);
    return ok && reported && returned && recordCount == 2 && packageCount == 3 ? 0 : 1;
}
