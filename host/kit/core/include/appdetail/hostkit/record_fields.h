// The values of a record and of a package, declared once: for each, its
// name (its getter is "Get" + name, its key in the program's JSON), the
// getter, where the record values keep it, the column it comes from (its
// entry in the host contract, which gives the column's name and the reader
// the module uses on it), and how the program's text output shows it. The record reader, the program's JSON and text
// output, the tests' printers and `catalogue check` all walk these tables,
// so a value is added in one line.
//
// The tables are tuples (each value has its own type), walked with
// ForEachField; everything is known at compile time, so a walk costs what
// the hand-written sequence of calls would.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/record_reader.h"

namespace appdetail::hostkit {

// How a value is shown beyond its type: a date (in JSON also as the number
// it came from), a byte count, an amount in the record's price unit.
enum class ValueForm : uint8_t { Plain, Date, Bytes, Amount };

// One value. `Values` is the struct that holds it (ApplicationValuesOf or
// PackageValuesOf), `Interface` the interface whose getter gives it,
// `Getter` that getter's type: a TextGetter for texts, otherwise
// HRESULT (Interface::*)(Value*).
template <class Values, class Interface, class Value, class Getter>
struct Field {
    using ValuesType = Values;
    using InterfaceType = Interface;
    using ValueType = Value;

    const char* name;
    Getter getter;
    std::optional<Value> Values::*member;
    ModuleColumn column;  // the catalogue column it is read from
    const char* label;    // in the text output; null when shown with another value
    int line;             // its line in the text output's block (1, 2, ...); 0 for none
    ValueForm form;

    constexpr const char* columnName() const noexcept { return ReadOf(column).ascii; }
    // How the module reads that column.
    constexpr Reader reader() const noexcept { return ReadOf(column).reader; }
    // The column holds a string ID, the text is the string table's.
    constexpr bool localized() const noexcept { return ReadOf(column).onFailure == OnFailedRead::TextAbsent; }
};

template <class Values, class Interface, class Value, class Getter>
constexpr Field<Values, Interface, Value, Getter> MakeField(const char* name, Getter getter,
                                                            std::optional<Value> Values::*member, ModuleColumn column,
                                                            const char* label, int line, ValueForm form) {
    return {name, getter, member, column, label, line, form};
}

namespace field_detail {
using D = IApplicationDetail;
using P = IInstallPackage;
using X = IInstallPackageEx;
using C = ModuleColumn;
using F = ValueForm;
}  // namespace field_detail

// The eleven values of a record, in the interface's slot order.
template <class Text>
inline constexpr auto kApplicationFields = [] {
    using namespace field_detail;
    using A = ApplicationValuesOf<Text>;
    return std::make_tuple(
        MakeField<A, D, int32_t>("ApplicationID", &D::GetApplicationID, &A::applicationId, C::ApplicationID, nullptr, 0,
                                 F::Plain),
        MakeField<A, D, Text>("Name", &D::GetName, &A::name, C::Name, "Name", 1, F::Plain),
        MakeField<A, D, Text>("Company", &D::GetCompany, &A::company, C::Company, "Company", 2, F::Plain),
        MakeField<A, D, Text>("Version", &D::GetVersion, &A::version, C::Version, "Version", 3, F::Plain),
        MakeField<A, D, Text>("IconURL", &D::GetIconURL, &A::iconUrl, C::IconURL, "Icon URL", 8, F::Plain),
        MakeField<A, D, double>("ReleaseDate", &D::GetReleaseDate, &A::releaseDate, C::ReleaseDate, "Release date", 4,
                                F::Date),
        MakeField<A, D, int32_t>("OrderIndex", &D::GetOrderIndex, &A::orderIndex, C::OrderIndex, "Order index", 6,
                                 F::Plain),
        MakeField<A, D, Text>("Description", &D::GetDescription, &A::description, C::Description, "Description", 7,
                              F::Plain),
        MakeField<A, D, Text>("PriceUnit", &D::GetPriceUnit, &A::priceUnit, C::PriceUnit, nullptr, 0, F::Plain),
        MakeField<A, D, double>("Price", &D::GetPrice, &A::price, C::Price, "Price", 5, F::Amount),
        MakeField<A, D, Text>("DetailURL", &D::GetDetailURL, &A::detailUrl, C::DetailURL, "Detail URL", 9, F::Plain));
}();

// The six values of a package, in slot order, IInstallPackage's then
// IInstallPackageEx's.
template <class Text>
inline constexpr auto kPackageFields = [] {
    using namespace field_detail;
    using K = PackageValuesOf<Text>;
    return std::make_tuple(
        MakeField<K, P, Text>("Language", &P::GetLanguage, &K::language, C::Language, "Language", 1, F::Plain),
        MakeField<K, P, int64_t>("Size", &P::GetSize, &K::size, C::Size, "Size", 2, F::Bytes),
        MakeField<K, P, uint8_t>("InstallMethod", &P::GetInstallMethod, &K::installMethod, C::InstallMethod, "Method",
                                 4, F::Plain),
        MakeField<K, P, Text>("PackageURL", &P::GetPackageURL, &K::packageUrl, C::PackageURL, "URL", 5, F::Plain),
        MakeField<K, X, int64_t>("InstallSize", &X::GetInstallSize, &K::installSize, C::InstallSize, "Install size", 3,
                                 F::Bytes),
        MakeField<K, X, Text>("ConfigString", &X::GetConfigString, &K::configString, C::ConfigString, "Config", 6,
                              F::Plain));
}();

// Calls `visit(field)` for every field of `fields`, in order.
template <class Fields, class Visit>
constexpr void ForEachField(const Fields& fields, Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, fields);
}

// Calls `visit(field)` for the fields that have a line of their own in the
// text output, in the order of their lines.
template <class Fields, class Visit>
void ForEachFieldByLine(const Fields& fields, Visit&& visit) {
    constexpr int kLines = static_cast<int>(std::tuple_size_v<Fields>);
    for (int line = 1; line <= kLines; ++line)
        ForEachField(fields, [&](const auto& field) {
            if (field.line == line) visit(field);
        });
}

}  // namespace appdetail::hostkit
