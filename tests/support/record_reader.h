// Reads everything a host can read from the module's collections into plain
// values, through the public interfaces, giving back every reference it takes.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "appdetail/interfaces.h"
#include "support/wide_text.h"

namespace testing_support {

struct DetailValues {
    std::optional<int32_t> applicationId;
    std::optional<Text16> name, company, version, iconUrl;
    std::optional<uint64_t> releaseDate;  // the 8 bytes as delivered
    std::optional<int32_t> orderIndex;
    std::optional<Text16> description, priceUnit;
    std::optional<uint64_t> price;
    std::optional<Text16> detailUrl;
};

struct PackageValues {
    std::optional<Text16> language;
    std::optional<int64_t> size;
    std::optional<uint8_t> installMethod;
    std::optional<Text16> packageUrl;
    std::optional<int64_t> installSize;
    std::optional<Text16> configString;
};

bool operator==(const DetailValues& a, const DetailValues& b);
bool operator==(const PackageValues& a, const PackageValues& b);
inline bool operator!=(const DetailValues& a, const DetailValues& b) { return !(a == b); }
inline bool operator!=(const PackageValues& a, const PackageValues& b) { return !(a == b); }
// For test failure messages: every value, "-" for an absent one.
void PrintTo(const DetailValues& values, std::ostream* out);
void PrintTo(const PackageValues& values, std::ostream* out);

// A text through the two-call protocol; nullopt when the getter fails.
template <class Object, class Getter>
std::optional<Text16> ReadText(Object* object, Getter getter) {
    uint32_t length = 0;
    if ((object->*getter)(nullptr, 0, &length) != S_OK) return std::nullopt;
    Text16 buffer(length + 1, wchar16(0x7777));
    if ((object->*getter)(&buffer[0], length + 1, nullptr) != S_OK) return std::nullopt;
    buffer.resize(length);
    return buffer;
}

DetailValues ReadDetail(IApplicationDetail* detail);
PackageValues ReadPackage(IInstallPackage* package);

// Walks with First/Next, asks each item for IApplicationDetail, reads it.
std::vector<DetailValues> ReadDetails(IRecordCollection* collection);
std::vector<PackageValues> ReadPackages(IRecordCollection* collection);

}  // namespace testing_support
