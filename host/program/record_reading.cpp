#include "record_reading.h"

#include <utility>

#include "appdetail/hostkit/text.h"
#include "appdetail/hostkit/text_reader.h"
#include "errors.h"
#include "appdetail/ref_ptr.h"
#include "result_names.h"

namespace appdetail::host {
namespace {

using hostkit::ToUtf8;
using hostkit::WideText;

[[noreturn]] void Fault(const char* method, HRESULT result) {
    throw RuntimeFailure(std::string(method) + " answered " + DescribeResult(result));
}

// A text getter read with the two-call protocol. E_FAIL from the length
// query is an absent value; S_FALSE from the read would mean the text no
// longer fits: records never change once handed out, so that is a fault.
template <class Interface>
std::optional<std::string> ReadText(Interface* object, hostkit::TextGetter<Interface> getter, const char* method) {
    WideText text;
    hostkit::TextCall last;
    const HRESULT hr = hostkit::ReadText(object, getter, &text, &last);
    if (hr == E_FAIL && last == hostkit::TextCall::Length) return std::nullopt;
    if (hr != S_OK) Fault(method, hr);
    return ToUtf8(text);
}

template <class Interface, class Value>
std::optional<Value> ReadNumber(Interface* object, HRESULT (APPDETAIL_CALL Interface::*getter)(Value*),
                                const char* method) {
    Value value{};
    HRESULT hr = (object->*getter)(&value);
    if (hr == E_FAIL) return std::nullopt;
    if (hr != S_OK) Fault(method, hr);
    return value;
}

// The collection's items from First to the S_FALSE of Next, each asked for
// `iid`, handed to `read` and released. The walk must visit as many items as
// GetCount announced beforehand (which `reserve` gets).
template <class Interface, class Reserve, class Read>
void WalkCollection(IRecordCollection* collection, const IID& iid, const char* name, Reserve reserve, Read read) {
    uint32_t count = 0;
    HRESULT hr = collection->GetCount(&count);
    if (hr != S_OK) Fault("IRecordCollection::GetCount", hr);
    reserve(count);
    uint32_t visited = 0;
    RefPtr<IUnknown> item;
    for (hr = collection->First(item.put()); hr == S_OK; hr = collection->Next(item.put()), ++visited) {
        if (!item) throw RuntimeFailure("a collection handed out a null item with S_OK");
        RefPtr<Interface> typed;
        if (item->QueryInterface(iid, typed.put_void()) != S_OK)
            throw RuntimeFailure(std::string("a collection item does not answer ") + name);
        item.reset();
        read(typed.get());
    }
    if (hr != S_FALSE) Fault("IRecordCollection::Next", hr);
    if (visited != count)
        throw RuntimeFailure("a collection counted " + std::to_string(count) + " items but handed out " +
                             std::to_string(visited));
}

std::vector<PackageValues> ReadPackages(IRecordCollection* collection) {
    std::vector<PackageValues> packages;
    WalkCollection<IInstallPackage>(
        collection, IID_IInstallPackage, "IInstallPackage", [&](uint32_t count) { packages.reserve(count); },
        [&](IInstallPackage* package) {
            RefPtr<IInstallPackageEx> extra;
            if (package->QueryInterface(IID_IInstallPackageEx, extra.put_void()) != S_OK)
                throw RuntimeFailure("an install package does not answer IInstallPackageEx");
            packages.push_back(ReadPackage(package, extra.get()));
        });
    return packages;
}

}  // namespace

PackageValues ReadPackage(IInstallPackage* package, IInstallPackageEx* extra) {
    PackageValues values;
    values.language = ReadText(package, &IInstallPackage::GetLanguage, "GetLanguage");
    values.size = ReadNumber(package, &IInstallPackage::GetSize, "GetSize");
    values.installMethod = ReadNumber(package, &IInstallPackage::GetInstallMethod, "GetInstallMethod");
    values.packageUrl = ReadText(package, &IInstallPackage::GetPackageURL, "GetPackageURL");
    values.installSize = ReadNumber(extra, &IInstallPackageEx::GetInstallSize, "GetInstallSize");
    values.configString = ReadText(extra, &IInstallPackageEx::GetConfigString, "GetConfigString");
    return values;
}

ApplicationValues ReadApplication(IApplicationDetail* record, bool withPackages) {
    using D = IApplicationDetail;
    ApplicationValues values;
    values.applicationId = ReadNumber(record, &D::GetApplicationID, "GetApplicationID");
    values.name = ReadText(record, &D::GetName, "GetName");
    values.company = ReadText(record, &D::GetCompany, "GetCompany");
    values.version = ReadText(record, &D::GetVersion, "GetVersion");
    values.iconUrl = ReadText(record, &D::GetIconURL, "GetIconURL");
    values.releaseDate = ReadNumber(record, &D::GetReleaseDate, "GetReleaseDate");
    values.orderIndex = ReadNumber(record, &D::GetOrderIndex, "GetOrderIndex");
    values.description = ReadText(record, &D::GetDescription, "GetDescription");
    values.priceUnit = ReadText(record, &D::GetPriceUnit, "GetPriceUnit");
    values.price = ReadNumber(record, &D::GetPrice, "GetPrice");
    values.detailUrl = ReadText(record, &D::GetDetailURL, "GetDetailURL");
    if (!withPackages) return values;

    values.packagesAsked = true;
    RefPtr<IRecordCollection> packages;
    values.packagesResult = record->GetPackages(packages.put());
    if (values.packagesResult == S_OK) {
        values.packages = ReadPackages(packages.get());
    } else if (values.packagesResult != E_FAIL) {
        Fault("GetPackages", values.packagesResult);
    }
    return values;
}

std::vector<ApplicationValues> ReadApplications(IRecordCollection* collection, bool withPackages) {
    std::vector<ApplicationValues> records;
    WalkCollection<IApplicationDetail>(
        collection, IID_IApplicationDetail, "IApplicationDetail", [&](uint32_t count) { records.reserve(count); },
        [&](IApplicationDetail* record) { records.push_back(ReadApplication(record, withPackages)); });
    return records;
}

}  // namespace appdetail::host
