/*
 * Turns the records behind the module's interfaces into values that tests can compare, and prints
 * those values in failure messages. The toolkit's readers do the walking and the getter calls; the
 * code here supplies the second interface a package needs and decides which faults matter. Faults
 * on a single record are dropped, while the two list readers hand theirs to ExpectNoWalkFault.
 */
#include "support/record_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "appdetail/hostkit/record_fields.h"

namespace appdetail::hostkit {
namespace {

// Doubles print as their bit pattern, so 1.0 shows as 0x3ff0000000000000 and two values that round
// to the same decimal still look different. The unary plus promotes narrow integers, which a
// stream would otherwise print as characters.
template <class T>
void PrintValue(std::ostream* out, const char* name, const std::optional<T>& value) {
    *out << ' ' << name << '=';
    if (!value) {
        *out << '-';
    } else if constexpr (std::is_same_v<T, WideText>) {
        *out << '"' << testing_support::Narrow(*value) << '"';
    } else if constexpr (std::is_same_v<T, double>) {
        *out << "0x" << std::hex << *testing_support::Bits(value) << std::dec;
    } else {
        *out << +*value;
    }
}

template <class Values, class Fields>
void PrintFields(const Values& values, const Fields& fields, std::ostream* out) {
    *out << '{';
    ForEachField(fields, [&](const auto& field) { PrintValue(out, field.name, values.*field.member); });
    *out << " }";
}

}  // namespace

void PrintTo(const ApplicationValues& v, std::ostream* out) {
    PrintFields(v, kApplicationFields<WideText>, out);
}

void PrintTo(const PackageValues& v, std::ostream* out) {
    PrintFields(v, kPackageFields<WideText>, out);
}

}  // namespace appdetail::hostkit

namespace testing_support {
namespace {

using appdetail::hostkit::ReadFault;

// Getter failures are values left empty; only a broken collection fails
// the test.
void ExpectNoWalkFault(const ReadFault& fault) {
    // rfind from position 0 can match only at the start, so this is a prefix test on the method
    // name.
    const bool walk = !fault.text.empty() || fault.method.rfind("IRecordCollection::", 0) == 0;
    if (walk) ADD_FAILURE() << (fault.text.empty() ? fault.method : fault.text);
}

}  // namespace

// Comparing bits tells 0.0 from -0.0 and lets identical NaNs match, which == on doubles would not
// do.
std::optional<uint64_t> Bits(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    uint64_t bits;
    std::memcpy(&bits, &*value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::optional<double> FromBits(const std::optional<uint64_t>& bits) {
    if (!bits) return std::nullopt;
    return FromBits(*bits);
}

DetailValues ReadDetail(IApplicationDetail* detail) {
    ReadFault ignored;
    return appdetail::hostkit::ReadApplication<WideText>(detail, false, &ignored);
}

PackageValues ReadPackage(IInstallPackage* package) {
    IInstallPackageEx* extra = nullptr;
    EXPECT_EQ(package->QueryInterface(IID_IInstallPackageEx, reinterpret_cast<void**>(&extra)), S_OK);
    if (extra == nullptr) return PackageValues();
    ReadFault ignored;
    PackageValues values = appdetail::hostkit::ReadPackage<WideText>(package, extra, &ignored);
    // Gives back the reference QueryInterface added; the early return above has none to release.
    extra->Release();
    return values;
}

std::vector<DetailValues> ReadDetails(IRecordCollection* collection) {
    ReadFault fault;
    std::vector<DetailValues> details = appdetail::hostkit::ReadApplications<WideText>(collection, false, &fault);
    ExpectNoWalkFault(fault);
    return details;
}

std::vector<PackageValues> ReadPackages(IRecordCollection* collection) {
    ReadFault fault;
    std::vector<PackageValues> packages = appdetail::hostkit::ReadPackages<WideText>(collection, &fault);
    ExpectNoWalkFault(fault);
    return packages;
}

}  // namespace testing_support
