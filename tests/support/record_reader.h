// Reads everything a host can read from the module's collections into plain
// values, through the public interfaces, giving back every reference it takes.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "appdetail/hostkit/text_reader.h"
#include "appdetail/interfaces.h"
#include "support/wide_text.h"

namespace testing_support {

struct DetailValues {
    std::optional<int32_t> applicationId;
    std::optional<WideText> name, company, version, iconUrl;
    std::optional<uint64_t> releaseDate;  // the 8 bytes as delivered
    std::optional<int32_t> orderIndex;
    std::optional<WideText> description, priceUnit;
    std::optional<uint64_t> price;
    std::optional<WideText> detailUrl;
};

struct PackageValues {
    std::optional<WideText> language;
    std::optional<int64_t> size;
    std::optional<uint8_t> installMethod;
    std::optional<WideText> packageUrl;
    std::optional<int64_t> installSize;
    std::optional<WideText> configString;
};

bool operator==(const DetailValues& a, const DetailValues& b);
bool operator==(const PackageValues& a, const PackageValues& b);
inline bool operator!=(const DetailValues& a, const DetailValues& b) { return !(a == b); }
inline bool operator!=(const PackageValues& a, const PackageValues& b) { return !(a == b); }
// For test failure messages: every value, "-" for an absent one.
void PrintTo(const DetailValues& values, std::ostream* out);
void PrintTo(const PackageValues& values, std::ostream* out);

// A text through the two-call protocol; nullopt when the getter fails.
template <class Object>
std::optional<WideText> ReadText(Object* object, appdetail::hostkit::TextGetter<Object> getter) {
    WideText text;
    if (appdetail::hostkit::ReadText(object, getter, &text) != S_OK) return std::nullopt;
    return text;
}

DetailValues ReadDetail(IApplicationDetail* detail);
PackageValues ReadPackage(IInstallPackage* package);

// Walks with First/Next, asks each item for IApplicationDetail, reads it.
std::vector<DetailValues> ReadDetails(IRecordCollection* collection);
std::vector<PackageValues> ReadPackages(IRecordCollection* collection);

}  // namespace testing_support
