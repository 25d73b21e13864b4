#include "support/record_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <type_traits>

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

template <class T>
void PrintValue(std::ostream* out, const char* name, const std::optional<T>& value) {
    *out << ' ' << name << '=';
    if (!value) {
        *out << '-';
    } else if constexpr (std::is_same_v<T, WideText>) {
        *out << '"' << Narrow(*value) << '"';
    } else {
        *out << +*value;
    }
}

}  // namespace

bool operator==(const DetailValues& a, const DetailValues& b) {
    return std::tie(a.applicationId, a.name, a.company, a.version, a.iconUrl, a.releaseDate, a.orderIndex,
                    a.description, a.priceUnit, a.price, a.detailUrl) ==
           std::tie(b.applicationId, b.name, b.company, b.version, b.iconUrl, b.releaseDate, b.orderIndex,
                    b.description, b.priceUnit, b.price, b.detailUrl);
}

bool operator==(const PackageValues& a, const PackageValues& b) {
    return std::tie(a.language, a.size, a.installMethod, a.packageUrl, a.installSize, a.configString) ==
           std::tie(b.language, b.size, b.installMethod, b.packageUrl, b.installSize, b.configString);
}

void PrintTo(const DetailValues& v, std::ostream* out) {
    *out << '{';
    PrintValue(out, "ApplicationID", v.applicationId);
    PrintValue(out, "Name", v.name);
    PrintValue(out, "Company", v.company);
    PrintValue(out, "Version", v.version);
    PrintValue(out, "IconURL", v.iconUrl);
    PrintValue(out, "ReleaseDate", v.releaseDate);
    PrintValue(out, "OrderIndex", v.orderIndex);
    PrintValue(out, "Description", v.description);
    PrintValue(out, "PriceUnit", v.priceUnit);
    PrintValue(out, "Price", v.price);
    PrintValue(out, "DetailURL", v.detailUrl);
    *out << " }";
}

void PrintTo(const PackageValues& v, std::ostream* out) {
    *out << '{';
    PrintValue(out, "Language", v.language);
    PrintValue(out, "Size", v.size);
    PrintValue(out, "InstallMethod", v.installMethod);
    PrintValue(out, "PackageURL", v.packageUrl);
    PrintValue(out, "InstallSize", v.installSize);
    PrintValue(out, "ConfigString", v.configString);
    *out << " }";
}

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
