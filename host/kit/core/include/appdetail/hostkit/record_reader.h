// Reads the module's records into plain values, through the public
// interfaces only: every value of a record and of its packages, each text by
// the two-call protocol (text_reader.h), every reference taken given back.
//
// A value the record does not give is left empty: its getter answered E_FAIL,
// or failed otherwise. Anything but S_OK and that E_FAIL is also a fault of
// the module: the first is kept in a ReadFault, and the read goes on. A
// collection that breaks its contract (a null item, an item without the
// interface, a count it does not keep) ends the walk with a fault.
//
// The values come with UTF-16 texts as delivered (Text = WideText) or as
// UTF-8 (Text = std::string). Like every C++ helper of the kit, these may
// throw std::bad_alloc.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "appdetail/hostkit/text.h"
#include "appdetail/interfaces.h"

namespace appdetail::hostkit {

template <class Text>
struct PackageValuesOf {
    std::optional<Text> language;
    std::optional<int64_t> size;
    std::optional<uint8_t> installMethod;
    std::optional<Text> packageUrl;
    std::optional<int64_t> installSize;
    std::optional<Text> configString;
};

template <class Text>
struct ApplicationValuesOf {
    std::optional<int32_t> applicationId;
    std::optional<Text> name;
    std::optional<Text> company;
    std::optional<Text> version;
    std::optional<Text> iconUrl;
    std::optional<double> releaseDate;  // OLE Automation date, as the module handed it out
    std::optional<int32_t> orderIndex;
    std::optional<Text> description;
    std::optional<Text> priceUnit;
    std::optional<double> price;
    std::optional<Text> detailUrl;

    // Filled only when packages were asked for: GetPackages's result, and
    // the packages when it succeeded.
    bool packagesAsked = false;
    HRESULT packagesResult = S_OK;
    std::vector<PackageValuesOf<Text>> packages;
};

using PackageValues = PackageValuesOf<WideText>;
using ApplicationValues = ApplicationValuesOf<WideText>;

// Equal when every value is the same, doubles to the bit (as delivered).
template <class Text>
bool operator==(const PackageValuesOf<Text>& a, const PackageValuesOf<Text>& b);
template <class Text>
bool operator==(const ApplicationValuesOf<Text>& a, const ApplicationValuesOf<Text>& b);
template <class Text>
bool operator!=(const PackageValuesOf<Text>& a, const PackageValuesOf<Text>& b) {
    return !(a == b);
}
template <class Text>
bool operator!=(const ApplicationValuesOf<Text>& a, const ApplicationValuesOf<Text>& b) {
    return !(a == b);
}

// The first fault a read met. Either a call's answer (`method` names the
// call, e.g. "GetName" or "IRecordCollection::Next"; `result` is its answer)
// or a broken contract described in `text`.
struct ReadFault {
    std::string method;
    HRESULT result = S_OK;
    std::string text;

    bool happened() const noexcept { return !method.empty() || !text.empty(); }
};

// The eleven values of one record; with `withPackages`, also its packages
// (GetPackages: E_FAIL is recorded in packagesResult, not a fault).
template <class Text>
ApplicationValuesOf<Text> ReadApplication(IApplicationDetail* record, bool withPackages, ReadFault* fault);

// The six values of one package, through both of its interfaces.
template <class Text>
PackageValuesOf<Text> ReadPackage(IInstallPackage* package, IInstallPackageEx* extra, ReadFault* fault);

// Walks a collection from First to the S_FALSE of Next, asking every item
// for the record interface, and reads each.
template <class Text>
std::vector<ApplicationValuesOf<Text>> ReadApplications(IRecordCollection* collection, bool withPackages,
                                                        ReadFault* fault);
template <class Text>
std::vector<PackageValuesOf<Text>> ReadPackages(IRecordCollection* collection, ReadFault* fault);

// The same walk keeping nothing: `begin` gets the count GetCount announced,
// then `take` each record's values as soon as they are read (a host that
// writes them out holds one record at a time). The walk reads every record
// into the same values, so that their texts' room serves the next record:
// `take` may move them away, and must not keep a reference to them. An
// exception from either ends the walk and passes on, every reference given
// back.
template <class Text>
void StreamApplications(IRecordCollection* collection, bool withPackages, ReadFault* fault,
                        const std::function<void(uint32_t count)>& begin,
                        const std::function<void(ApplicationValuesOf<Text>&& record)>& take);

}  // namespace appdetail::hostkit
