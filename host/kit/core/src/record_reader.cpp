#include "appdetail/hostkit/record_reader.h"

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "appdetail/hostkit/record_fields.h"
#include "appdetail/hostkit/text_reader.h"
#include "appdetail/ref_ptr.h"

namespace appdetail::hostkit {
namespace {

// Keeps the first fault: once one has happened, later calls change nothing, so a consequence such
// as a count mismatch cannot hide its cause.
void Note(ReadFault* fault, const char* method, HRESULT result) {
    if (fault->happened()) return;
    fault->method = method;
    fault->result = result;
}

// A getter's failure, named "Get" + the value's name (built only then).
void NoteGetter(ReadFault* fault, const char* name, HRESULT result) {
    if (fault->happened()) return;
    fault->method = std::string("Get") + name;
    fault->result = result;
}

void Note(ReadFault* fault, std::string text) {
    if (!fault->happened()) fault->text = std::move(text);
}

// A text read into `scratch` as the value, in the form the values keep:
// assigned over a value already there, so that its room is kept.
void Take(std::optional<WideText>& target, TextScratch& scratch, uint32_t units) {
    if (target)
        target->assign(scratch.Units(), units);
    else
        target.emplace(scratch.Units(), units);
}
void Take(std::optional<std::string>& target, TextScratch& scratch, uint32_t units) {
    const std::string_view text = scratch.Utf8(units);
    if (target)
        target->assign(text.data(), text.size());
    else
        target.emplace(text);
}

// One value by its field. Texts are read through one scratch: E_FAIL from
// the length query is an absent value; S_FALSE from the copy would mean the
// text no longer fits: records never change once handed out, so that is a
// fault like any other answer. For other values E_FAIL is an absent value.
template <class Field, class Interface>
void ReadField(const Field& field, Interface* object, typename Field::ValuesType& values, ReadFault* fault,
               TextScratch& scratch) {
    using Value = typename Field::ValueType;
    std::optional<Value>& target = values.*field.member;
    if constexpr (std::is_same_v<Value, WideText> || std::is_same_v<Value, std::string>) {
        TextCall last;
        uint32_t units = 0;
        const HRESULT hr = ReadTextInto(object, field.getter, scratch, &units, &last);
        if (hr == S_OK) {
            Take(target, scratch, units);
            return;
        }
        if (hr != E_FAIL || last != TextCall::Length) NoteGetter(fault, field.name, hr);
    } else {
        Value value{};
        const HRESULT hr = (object->*field.getter)(&value);
        if (hr == S_OK) {
            target = value;
            return;
        }
        if (hr != E_FAIL) NoteGetter(fault, field.name, hr);
    }
    target.reset();
}

// The collection's items from First to the S_FALSE of Next, each asked for
// `iid` and handed to `read`. The walk must visit as many items as GetCount
// announced beforehand (which `reserve` gets).
template <class Interface, class Reserve, class Read>
void Walk(IRecordCollection* collection, const IID& iid, const char* name, ReadFault* fault, Reserve reserve,
          Read read) {
    uint32_t count = 0;
    HRESULT hr = collection->GetCount(&count);
    if (hr != S_OK) return Note(fault, "IRecordCollection::GetCount", hr);
    reserve(count);
    uint32_t visited = 0;
    RefPtr<IUnknown> item;
    for (hr = collection->First(item.put()); hr == S_OK; hr = collection->Next(item.put()), ++visited) {
        if (!item) return Note(fault, "a collection handed out a null item with S_OK");
        RefPtr<Interface> typed;
        if (item->QueryInterface(iid, typed.put_void()) != S_OK)
            return Note(fault, std::string("a collection item does not answer ") + name);
        item.reset();
        read(typed.get());
    }
    if (hr != S_FALSE) return Note(fault, "IRecordCollection::Next", hr);
    if (visited != count)
        Note(fault,
             "a collection counted " + std::to_string(count) + " items but handed out " + std::to_string(visited));
}

bool SameBits(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Comparing bytes makes a NaN equal to an identical NaN, and 0.0 different from -0.0; the ==
    // operator would answer the opposite in both cases.
    return !a || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

// Every field alike, doubles to the bit.
template <class Values, class Fields>
bool SameFields(const Values& a, const Values& b, const Fields& fields) {
    // Once this is false the remaining fields are still visited, but the short-circuit skips their
    // comparison.
    bool same = true;
    ForEachField(fields, [&](const auto& field) {
        const auto& x = a.*field.member;
        const auto& y = b.*field.member;
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::optional<double>>)
            same = same && SameBits(x, y);
        else
            same = same && x == y;
    });
    return same;
}

}  // namespace

template <class Text>
bool operator==(const PackageValuesOf<Text>& a, const PackageValuesOf<Text>& b) {
    return SameFields(a, b, kPackageFields<Text>);
}

template <class Text>
bool operator==(const ApplicationValuesOf<Text>& a, const ApplicationValuesOf<Text>& b) {
    return SameFields(a, b, kApplicationFields<Text>) && std::tie(a.packagesAsked, a.packagesResult, a.packages) ==
                                                             std::tie(b.packagesAsked, b.packagesResult, b.packages);
}

namespace {

template <class Text>
PackageValuesOf<Text> ReadPackageWith(IInstallPackage* package, IInstallPackageEx* extra, ReadFault* fault,
                                      TextScratch& scratch) {
    PackageValuesOf<Text> values;
    ForEachField(kPackageFields<Text>, [&](const auto& field) {
        using Interface = typename std::decay_t<decltype(field)>::InterfaceType;
        if constexpr (std::is_same_v<Interface, IInstallPackageEx>)
            ReadField(field, extra, values, fault, scratch);
        else
            ReadField(field, package, values, fault, scratch);
    });
    return values;
}

template <class Text>
void ReadPackagesInto(IRecordCollection* collection, ReadFault* fault, TextScratch& scratch,
                      std::vector<PackageValuesOf<Text>>& packages) {
    Walk<IInstallPackage>(
        collection, IID_IInstallPackage, "IInstallPackage", fault, [&](uint32_t count) { packages.reserve(count); },
        [&](IInstallPackage* package) {
            RefPtr<IInstallPackageEx> extra;
            if (package->QueryInterface(IID_IInstallPackageEx, extra.put_void()) != S_OK)
                return Note(fault, "an install package does not answer IInstallPackageEx");
            packages.push_back(ReadPackageWith<Text>(package, extra.get(), fault, scratch));
        });
}

// One record's values into `values`, every one of them written (a walk
// reads each record into the same values, keeping their texts' room).
template <class Text>
void ReadApplicationInto(IApplicationDetail* record, bool withPackages, ReadFault* fault, TextScratch& scratch,
                         ApplicationValuesOf<Text>& values) {
    ForEachField(kApplicationFields<Text>,
                 [&](const auto& field) { ReadField(field, record, values, fault, scratch); });
    values.packagesAsked = withPackages;
    values.packagesResult = S_OK;
    values.packages.clear();
    if (!withPackages) return;

    RefPtr<IRecordCollection> packages;
    values.packagesResult = record->GetPackages(packages.put());
    if (values.packagesResult == S_OK) {
        ReadPackagesInto<Text>(packages.get(), fault, scratch, values.packages);
    } else if (values.packagesResult != E_FAIL) {
        Note(fault, "GetPackages", values.packagesResult);
    }
}

}  // namespace

template <class Text>
PackageValuesOf<Text> ReadPackage(IInstallPackage* package, IInstallPackageEx* extra, ReadFault* fault) {
    TextScratch scratch;
    return ReadPackageWith<Text>(package, extra, fault, scratch);
}

template <class Text>
std::vector<PackageValuesOf<Text>> ReadPackages(IRecordCollection* collection, ReadFault* fault) {
    TextScratch scratch;
    std::vector<PackageValuesOf<Text>> packages;
    ReadPackagesInto<Text>(collection, fault, scratch, packages);
    return packages;
}

template <class Text>
ApplicationValuesOf<Text> ReadApplication(IApplicationDetail* record, bool withPackages, ReadFault* fault) {
    TextScratch scratch;
    ApplicationValuesOf<Text> values;
    ReadApplicationInto<Text>(record, withPackages, fault, scratch, values);
    return values;
}

// One scratch and one record's values for the whole walk: `take` may move
// the values away, and the next record is read into what is left of them.
template <class Text>
void StreamApplications(IRecordCollection* collection, bool withPackages, ReadFault* fault,
                        const std::function<void(uint32_t count)>& begin,
                        const std::function<void(ApplicationValuesOf<Text>&& record)>& take) {
    TextScratch scratch;
    ApplicationValuesOf<Text> values;
    Walk<IApplicationDetail>(collection, IID_IApplicationDetail, "IApplicationDetail", fault, begin,
                             [&](IApplicationDetail* record) {
                                 ReadApplicationInto<Text>(record, withPackages, fault, scratch, values);
                                 take(std::move(values));
                             });
}

template <class Text>
std::vector<ApplicationValuesOf<Text>> ReadApplications(IRecordCollection* collection, bool withPackages,
                                                        ReadFault* fault) {
    std::vector<ApplicationValuesOf<Text>> records;
    StreamApplications<Text>(
        collection, withPackages, fault, [&](uint32_t count) { records.reserve(count); },
        [&](ApplicationValuesOf<Text>&& record) { records.push_back(std::move(record)); });
    return records;
}

// The two text forms the kit offers.
#define APPDETAIL_HOSTKIT_RECORD_READER(Text)                                                                          \
    template bool operator==(const PackageValuesOf<Text>&, const PackageValuesOf<Text>&);                              \
    template bool operator==(const ApplicationValuesOf<Text>&, const ApplicationValuesOf<Text>&);                      \
    template PackageValuesOf<Text> ReadPackage<Text>(IInstallPackage*, IInstallPackageEx*, ReadFault*);                \
    template std::vector<PackageValuesOf<Text>> ReadPackages<Text>(IRecordCollection*, ReadFault*);                    \
    template ApplicationValuesOf<Text> ReadApplication<Text>(IApplicationDetail*, bool, ReadFault*);                   \
    template std::vector<ApplicationValuesOf<Text>> ReadApplications<Text>(IRecordCollection*, bool, ReadFault*);      \
    template void StreamApplications<Text>(IRecordCollection*, bool, ReadFault*, const std::function<void(uint32_t)>&, \
                                           const std::function<void(ApplicationValuesOf<Text> &&)>&);
APPDETAIL_HOSTKIT_RECORD_READER(WideText)
APPDETAIL_HOSTKIT_RECORD_READER(std::string)
#undef APPDETAIL_HOSTKIT_RECORD_READER

}  // namespace appdetail::hostkit
