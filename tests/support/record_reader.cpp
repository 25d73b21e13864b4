#include "support/record_reader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testing_support {
namespace {

template <class T, class Object, class Getter>
std::optional<T> ReadNumber(Object* object, Getter getter) {
    T value{};
    if ((object->*getter)(&value) != S_OK) return std::nullopt;
    return value;
}

template <class Object, class Getter>
std::optional<uint64_t> ReadBits(Object* object, Getter getter) {
    double value;
    if ((object->*getter)(&value) != S_OK) return std::nullopt;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Walks the collection from First, handing each item's interface to read().
template <class Interface, class Values, class Read>
std::vector<Values> Walk(IRecordCollection* collection, const IID& iid, Read read) {
    std::vector<Values> out;
    IUnknown* item = nullptr;
    for (HRESULT hr = collection->First(&item); hr == S_OK; hr = collection->Next(&item)) {
        Interface* typed = nullptr;
        EXPECT_EQ(item->QueryInterface(iid, reinterpret_cast<void**>(&typed)), S_OK);
        if (typed != nullptr) {
            out.push_back(read(typed));
            typed->Release();
        }
        item->Release();
        item = nullptr;
    }
    EXPECT_EQ(item, nullptr) << "the end of the walk stores null";
    return out;
}

}  // namespace

DetailValues ReadDetail(IApplicationDetail* d) {
    DetailValues v;
    v.applicationId = ReadNumber<int32_t>(d, &IApplicationDetail::GetApplicationID);
    v.name = ReadText(d, &IApplicationDetail::GetName);
    v.company = ReadText(d, &IApplicationDetail::GetCompany);
    v.version = ReadText(d, &IApplicationDetail::GetVersion);
    v.iconUrl = ReadText(d, &IApplicationDetail::GetIconURL);
    v.releaseDate = ReadBits(d, &IApplicationDetail::GetReleaseDate);
    v.orderIndex = ReadNumber<int32_t>(d, &IApplicationDetail::GetOrderIndex);
    v.description = ReadText(d, &IApplicationDetail::GetDescription);
    v.priceUnit = ReadText(d, &IApplicationDetail::GetPriceUnit);
    v.price = ReadBits(d, &IApplicationDetail::GetPrice);
    v.detailUrl = ReadText(d, &IApplicationDetail::GetDetailURL);
    return v;
}

PackageValues ReadPackage(IInstallPackage* p) {
    PackageValues v;
    v.language = ReadText(p, &IInstallPackage::GetLanguage);
    v.size = ReadNumber<int64_t>(p, &IInstallPackage::GetSize);
    v.installMethod = ReadNumber<uint8_t>(p, &IInstallPackage::GetInstallMethod);
    v.packageUrl = ReadText(p, &IInstallPackage::GetPackageURL);
    IInstallPackageEx* ex = nullptr;
    EXPECT_EQ(p->QueryInterface(IID_IInstallPackageEx, reinterpret_cast<void**>(&ex)), S_OK);
    if (ex != nullptr) {
        v.installSize = ReadNumber<int64_t>(ex, &IInstallPackageEx::GetInstallSize);
        v.configString = ReadText(ex, &IInstallPackageEx::GetConfigString);
        ex->Release();
    }
    return v;
}

std::vector<DetailValues> ReadDetails(IRecordCollection* collection) {
    return Walk<IApplicationDetail, DetailValues>(collection, IID_IApplicationDetail, ReadDetail);
}

std::vector<PackageValues> ReadPackages(IRecordCollection* collection) {
    return Walk<IInstallPackage, PackageValues>(collection, IID_IInstallPackage, ReadPackage);
}

}  // namespace testing_support
