// The values of a record and of a package, declared once: for each, its
// name (its getter is "Get" + name, its key in the program's JSON), the
// getter, where the record values keep it, the catalogue column it comes
// from and the reader the module uses on that column, and how the program's
// text output shows it. The record reader, the program's JSON and text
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
    const char* column;    // the catalogue column it is read from
    Reader reader;   // how the module reads that column
    bool localized;        // the column holds a string ID, the text is the string table's
    const char* label;     // in the text output; null when shown with another value
    int line;              // its line in the text output's block (1, 2, ...); 0 for none
    ValueForm form;
};

template <class Values, class Interface, class Value, class Getter>
constexpr Field<Values, Interface, Value, Getter> MakeField(const char* name, Getter getter,
                                                            std::optional<Value> Values::*member, const char* column,
                                                            Reader reader, bool localized, const char* label,
                                                            int line, ValueForm form) {
    return {name, getter, member, column, reader, localized, label, line, form};
}

namespace field_detail {
using D = IApplicationDetail;
using P = IInstallPackage;
using X = IInstallPackageEx;
using R = Reader;
using F = ValueForm;
constexpr bool kLocalized = true;
constexpr bool kPlain = false;
}  // namespace field_detail

// The eleven values of a record, in the interface's slot order.
template <class Text>
inline constexpr auto kApplicationFields = [] {
    using namespace field_detail;
    using A = ApplicationValuesOf<Text>;
    return std::make_tuple(
        MakeField<A, D, int32_t>("ApplicationID", &D::GetApplicationID, &A::applicationId, "ApplicationID", R::GetInt32, kPlain, nullptr, 0, F::Plain),
        MakeField<A, D, Text>("Name", &D::GetName, &A::name, "Name", R::GetInt32, kLocalized, "Name", 1, F::Plain),
        MakeField<A, D, Text>("Company", &D::GetCompany, &A::company, "Company", R::GetInt32, kLocalized, "Company", 2, F::Plain),
        MakeField<A, D, Text>("Version", &D::GetVersion, &A::version, "Version", R::GetString, kPlain, "Version", 3, F::Plain),
        MakeField<A, D, Text>("IconURL", &D::GetIconURL, &A::iconUrl, "IconURL", R::GetString, kPlain, "Icon URL", 8, F::Plain),
        MakeField<A, D, double>("ReleaseDate", &D::GetReleaseDate, &A::releaseDate, "ReleaseDate", R::GetDate, kPlain, "Release date", 4, F::Date),
        MakeField<A, D, int32_t>("OrderIndex", &D::GetOrderIndex, &A::orderIndex, "OrderIndex", R::GetInt32, kPlain, "Order index", 6, F::Plain),
        MakeField<A, D, Text>("Description", &D::GetDescription, &A::description, "Description", R::GetInt32, kLocalized, "Description", 7, F::Plain),
        MakeField<A, D, Text>("PriceUnit", &D::GetPriceUnit, &A::priceUnit, "PriceUnit", R::GetString, kPlain, nullptr, 0, F::Plain),
        MakeField<A, D, double>("Price", &D::GetPrice, &A::price, "Price", R::GetDouble, kPlain, "Price", 5, F::Amount),
        MakeField<A, D, Text>("DetailURL", &D::GetDetailURL, &A::detailUrl, "DetailURL", R::GetString, kPlain, "Detail URL", 9, F::Plain));
}();

// The six values of a package, in slot order, IInstallPackage's then
// IInstallPackageEx's.
template <class Text>
inline constexpr auto kPackageFields = [] {
    using namespace field_detail;
    using K = PackageValuesOf<Text>;
    return std::make_tuple(
        MakeField<K, P, Text>("Language", &P::GetLanguage, &K::language, "Language", R::GetString, kPlain, "Language", 1, F::Plain),
        MakeField<K, P, int64_t>("Size", &P::GetSize, &K::size, "Size", R::GetInt64, kPlain, "Size", 2, F::Bytes),
        MakeField<K, P, uint8_t>("InstallMethod", &P::GetInstallMethod, &K::installMethod, "InstallMethod", R::GetInt32, kPlain, "Method", 4, F::Plain),
        MakeField<K, P, Text>("PackageURL", &P::GetPackageURL, &K::packageUrl, "PackageURL", R::GetString, kPlain, "URL", 5, F::Plain),
        MakeField<K, X, int64_t>("InstallSize", &X::GetInstallSize, &K::installSize, "InstallSize", R::GetInt64, kPlain, "Install size", 3, F::Bytes),
        MakeField<K, X, Text>("ConfigString", &X::GetConfigString, &K::configString, "ConfigString", R::GetString, kPlain, "Config", 6, F::Plain));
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
