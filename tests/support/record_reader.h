// Reads everything a host can read from the module's collections into the
// toolkit's record values (UTF-16 texts as delivered), through the public
// interfaces, giving back every reference it takes. A getter that fails
// leaves its value empty; a collection that breaks its contract fails the
// running test.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "appdetail/hostkit/record_reader.h"
#include "appdetail/hostkit/text_reader.h"
#include "appdetail/interfaces.h"
#include "support/wide_text.h"

namespace appdetail::hostkit {
// For test failure messages: every value, "-" for an absent one. Here, in
// the values' namespace, so that GoogleTest finds them.
void PrintTo(const ApplicationValues& values, std::ostream* out);
void PrintTo(const PackageValues& values, std::ostream* out);
}  // namespace appdetail::hostkit

namespace testing_support {

using DetailValues = appdetail::hostkit::ApplicationValues;
using PackageValues = appdetail::hostkit::PackageValues;

// The 8 bytes of a double as delivered, and back.
std::optional<uint64_t> Bits(const std::optional<double>& value);
double FromBits(uint64_t bits);
std::optional<double> FromBits(const std::optional<uint64_t>& bits);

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
