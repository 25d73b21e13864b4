// Fuzz target: a whole host session in which the fuzz input scripts every
// answer of the host database (scripted_host.h). The service is configured,
// QueryApplicationDetails runs for IDs and a language from the input, every
// record is walked with every getter (the text getters through each branch
// of their protocol), GetPackages runs on each record and its packages are
// walked the same way, and everything is released. Checked throughout:
// results are ones the contracts allow, getters write only what they may,
// every posted report decodes (host kit decoder) under the call's GUID,
// client tag and language and lists only requested IDs in order, every
// recordset is given back once, and the database's and the sink's counts
// come back to their start. Memory errors and leaks are AddressSanitizer's.
#include <cstdint>
#include <cstring>
#include <vector>

#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "appdetail/interfaces.h"
#include "fuzz_input.h"
#include "module/service_factory.h"
#include "scripted_host.h"

namespace {

using namespace appdetail_fuzz;

constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr wchar16 kFill = 0x7777;
constexpr size_t kGuard = 8;

void Check(bool holds, const char* what) {
    if (!holds) Violation(what);
}

// One text getter through every branch of the string getter protocol.
template <class Object, class Getter>
void CheckText(Object* object, Getter getter) {
    uint32_t length = kUntouched;
    const HRESULT asked = (object->*getter)(nullptr, 0, &length);
    wchar16 probe[4] = {kFill, kFill, kFill, kFill};
    uint32_t untouched = kUntouched;
    if (asked == E_FAIL) {
        Check(length == kUntouched, "an absent text wrote its length");
        Check((object->*getter)(probe, 4, &untouched) == E_FAIL, "an absent text answered once, then not");
        Check(probe[0] == kFill && untouched == kUntouched, "an absent text wrote the buffer");
        return;
    }
    Check(asked == S_OK, "a text getter with a null buffer answered neither S_OK nor E_FAIL");
    Check(length < 0x10000, "a text longer than any the host could have given");
    Check((object->*getter)(nullptr, 0, nullptr) == S_FALSE, "null buffer and null length: not S_FALSE");

    std::vector<wchar16> buffer(length + 1 + kGuard, kFill);
    Check((object->*getter)(buffer.data(), length + 1, &untouched) == S_OK, "a text that fits was not copied");
    Check(untouched == kUntouched, "a copied text also wrote the length");
    Check(buffer[length] == 0, "a copied text is not terminated where its length says");
    for (uint32_t i = 0; i < length; ++i) Check(buffer[i] != 0, "a text holds a zero unit");
    for (size_t i = length + 1; i < buffer.size(); ++i)
        Check(buffer[i] == kFill, "a text getter wrote past its capacity");

    std::vector<wchar16> small(length + kGuard, kFill);
    uint32_t reported = kUntouched;
    Check((object->*getter)(small.data(), length, &reported) == S_FALSE, "a text that does not fit: not S_FALSE");
    Check(reported == length, "a text that does not fit reported another length");
    for (wchar16 unit : small) Check(unit == kFill, "a text that does not fit wrote the buffer");
}

// A number getter: E_FAIL writing nothing, or S_OK writing exactly the value.
template <class T, class Object, class Getter>
void CheckNumber(Object* object, Getter getter) {
    unsigned char out[sizeof(T) + kGuard];
    std::memset(out, 0xA5, sizeof out);
    const HRESULT hr = (object->*getter)(reinterpret_cast<T*>(out));
    Check(hr == S_OK || hr == E_FAIL, "a number getter answered neither S_OK nor E_FAIL");
    for (size_t i = hr == S_OK ? sizeof(T) : 0; i < sizeof out; ++i)
        Check(out[i] == 0xA5, "a number getter wrote too much");
    Check((object->*getter)(nullptr) == (hr == S_OK ? E_POINTER : E_FAIL), "a null out address: not E_POINTER");
}

void CheckPackage(IInstallPackage* package) {
    CheckText(package, &IInstallPackage::GetLanguage);
    CheckNumber<int64_t>(package, &IInstallPackage::GetSize);
    CheckNumber<uint8_t>(package, &IInstallPackage::GetInstallMethod);
    CheckText(package, &IInstallPackage::GetPackageURL);
    IInstallPackageEx* ex = nullptr;
    Check(package->QueryInterface(IID_IInstallPackageEx, reinterpret_cast<void**>(&ex)) == S_OK && ex != nullptr,
          "a package without IInstallPackageEx");
    CheckNumber<int64_t>(ex, &IInstallPackageEx::GetInstallSize);
    CheckText(ex, &IInstallPackageEx::GetConfigString);
    ex->Release();
}

// Walks a collection from First to the end, handing each item's interface
// to check(); answers the number of items walked, which must be its count.
template <class Interface, class CheckItem>
uint32_t Walk(IRecordCollection* collection, const IID& iid, CheckItem check) {
    uint32_t count = kUntouched;
    Check(collection->GetCount(&count) == S_OK, "GetCount failed");
    uint32_t walked = 0;
    IUnknown* item = nullptr;
    for (HRESULT hr = collection->First(&item); hr != S_FALSE; hr = collection->Next(&item)) {
        Check(hr == S_OK && item != nullptr, "First/Next handed out nothing with S_OK");
        Interface* typed = nullptr;
        Check(item->QueryInterface(iid, reinterpret_cast<void**>(&typed)) == S_OK && typed != nullptr,
              "an item without its record interface");
        check(typed);
        typed->Release();
        item->Release();
        item = nullptr;
        ++walked;
    }
    Check(item == nullptr, "the end of a walk did not store null");
    Check(walked == count, "the walk and GetCount disagree");
    return walked;
}

void CheckDetail(IApplicationDetail* detail) {
    CheckNumber<int32_t>(detail, &IApplicationDetail::GetApplicationID);
    CheckText(detail, &IApplicationDetail::GetName);
    CheckText(detail, &IApplicationDetail::GetCompany);
    CheckText(detail, &IApplicationDetail::GetVersion);
    CheckText(detail, &IApplicationDetail::GetIconURL);
    CheckNumber<double>(detail, &IApplicationDetail::GetReleaseDate);
    CheckNumber<int32_t>(detail, &IApplicationDetail::GetOrderIndex);
    CheckText(detail, &IApplicationDetail::GetDescription);
    CheckText(detail, &IApplicationDetail::GetPriceUnit);
    CheckNumber<double>(detail, &IApplicationDetail::GetPrice);
    CheckText(detail, &IApplicationDetail::GetDetailURL);

    IRecordCollection* const sentinel = reinterpret_cast<IRecordCollection*>(static_cast<uintptr_t>(kUntouched));
    IRecordCollection* packages = sentinel;
    const HRESULT hr = detail->GetPackages(&packages);
    if (hr == E_FAIL) {
        Check(packages == sentinel, "a failed GetPackages wrote its out address");
        return;
    }
    Check(hr == S_OK && packages != nullptr && packages != sentinel, "GetPackages answered neither S_OK nor E_FAIL");
    Walk<IInstallPackage>(packages, IID_IInstallPackage, CheckPackage);
    Check(packages->Release() == 0, "the host did not hold the package collection's only reference");
}

// The request's language as the report carries it: up to the terminator
// within the 32 units, then at most 9 units.
appdetail::hostkit::WideText ReportLanguage(const DetailQueryRequest& request) {
    appdetail::hostkit::WideText language;
    for (size_t i = 0; i < 32 && request.language[i] != 0; ++i) language += request.language[i];
    return language.substr(0, 9);
}

void CheckReports(const std::vector<appdetail::hostkit::PostedMessage>& posts, const GUID& guid, uint32_t clientTag,
                  const DetailQueryRequest& request, const std::vector<int32_t>& ids, uint32_t records) {
    size_t nextId = 0;
    size_t applications = 0;
    for (const appdetail::hostkit::PostedMessage& post : posts) {
        appdetail::hostkit::DecodedReport report;
        Check(appdetail::hostkit::DecodePostedReport(post, &report, nullptr), "a posted report does not decode");
        Check(appdetail::SameGuid(report.requestId, guid), "a report under another GUID than the caller's");
        Check(report.clientTag == clientTag, "a report with another client tag");
        for (const appdetail::hostkit::DecodedSection& section : report.sections) {
            Check(section.language == ReportLanguage(request), "a report in another language");
            for (int32_t id : section.ids) {
                if (section.tag == kReportTagStrings) {
                    Check(id != 0, "string ID 0 reported missing");
                    continue;
                }
                // Missing applications come in the order they were asked for.
                while (nextId < ids.size() && ids[nextId] != id) ++nextId;
                Check(nextId < ids.size(), "a missing application that was not asked for, or out of order");
                ++nextId;
                ++applications;
            }
        }
    }
    Check(applications + records <= ids.size(), "more records and missing applications than IDs asked for");
}

// The query's statements carry the session's parameters: the detail table
// number, the IDs asked for (in order, each at most once per asking), the
// request's language.
void CheckStatements(const ScriptedDatabase& db, int32_t tableNumber, const DetailQueryRequest& request,
                     const std::vector<int32_t>& ids) {
    using appdetail::hostkit::StatementKind;
    appdetail::hostkit::WideText language;
    for (size_t i = 0; i < 32 && request.language[i] != 0; ++i) language += request.language[i];
    size_t nextId = 0;
    for (const appdetail::hostkit::ModuleStatement& statement : db.statements()) {
        switch (statement.kind) {
            case StatementKind::DetailProbe:
                Check(statement.table == tableNumber, "a probe of another detail table");
                break;
            case StatementKind::DetailRows:
                Check(statement.table == tableNumber, "a row query of another detail table");
                while (nextId < ids.size() && ids[nextId] != statement.id) ++nextId;
                Check(nextId < ids.size(), "a row query for an ID not asked for, or out of order");
                ++nextId;
                break;
            case StatementKind::LocalizedString:
                Check(statement.id != 0, "a lookup of string ID 0");
                Check(statement.language.view() == language, "a lookup in another language");
                break;
            default: Violation("a package statement during the detail query");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    ScriptedDatabase db(in);
    appdetail::hostkit::RecordingSink* sink = appdetail::hostkit::RecordingSink::Create();
    Check(sink != nullptr, "no sink");

    // The session's settings and the request, from the input.
    const bool withSink = in.Choice(8) != 7;
    const int32_t tableNumber = static_cast<int32_t>(in.U32());
    const uint32_t clientTag = in.U32();
    DetailQueryRequest request;
    request.first = in.U32();
    const uint32_t languageUnits = in.Choice(34);  // 32 and 33: no terminator within the field
    for (uint32_t i = 0; i < 32; ++i) request.language[i] = i < languageUnits ? static_cast<wchar16>(in.U16() | 1) : 0;
    std::vector<int32_t> ids(in.Choice(9));
    for (int32_t& id : ids) id = static_cast<int32_t>(in.U32());

    void* object = nullptr;
    Check(appdetail::CreateService(&IID_IApplicationDetailService, &object) == S_OK, "no service");
    IApplicationDetailService* service = static_cast<IApplicationDetailService*>(object);
    IServiceContext* context = nullptr;
    Check(service->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)) == S_OK, "no context");
    context->SetDetailTableNumber(tableNumber);
    context->SetClientTag(clientTag);
    if (withSink) context->SetNotificationSink(sink);
    context->SetDatabase(&db);  // adopts the database's first reference
    context->Release();

    IRecordCollection* details = nullptr;
    GUID guid;
    std::memset(&guid, 0xAB, sizeof guid);
    const HRESULT hr =
        service->QueryApplicationDetails(request, ids.data(), static_cast<uint32_t>(ids.size()), &details, &guid);
    Check(hr == S_OK || hr == S_DATA_MISSING, "the query answered neither S_OK nor S_DATA_MISSING");
    Check(details != nullptr, "no collection");
    Check(db.openRecordsets() == 0, "the query kept a recordset");
    Check(db.mostOpen() <= 2, "more than a row and a lookup open at once");

    const std::vector<appdetail::hostkit::PostedMessage> posts = sink->Messages();
    const GUID zero = {};
    Check((hr == S_DATA_MISSING) == !posts.empty(), "S_DATA_MISSING and a posted report go together");
    if (withSink)
        Check(posts.empty() == appdetail::SameGuid(guid, zero), "a new GUID without a report, or the reverse");
    uint32_t records = 0;
    Check(details->GetCount(&records) == S_OK, "GetCount failed");
    CheckReports(posts, guid, clientTag, request, ids, records);
    CheckStatements(db, tableNumber, request, ids);

    Walk<IApplicationDetail>(details, IID_IApplicationDetail, CheckDetail);
    Check(db.openRecordsets() == 0, "GetPackages kept a recordset");
    Check(details->Release() == 0, "the host did not hold the collection's only reference");
    Check(db.refs() == 1, "records kept database references after they were destroyed");

    Check(service->Release() == 0, "the service outlived its last reference");
    Check(db.refs() == 0, "the service kept its database reference");
    sink->AddRef();
    Check(sink->Release() == 1, "the service kept its sink reference");
    sink->Release();
    return 0;
}
