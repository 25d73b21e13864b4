#include "bench/instant_database.h"

#include <cstring>
#include <optional>
#include <utility>

#include "appdetail/hostkit/module_protocol.h"

namespace bench {
namespace {

// A text and its length with the terminator, known in advance so that the
// host's part costs next to nothing.
struct Text {
    const wchar16* units;
    uint32_t size;
};
template <size_t N>
constexpr Text Make(const wchar16 (&text)[N]) {
    return Text{text, static_cast<uint32_t>(N)};
}

// Lengths as in the generated catalogue.
constexpr Text kVersion = Make(AD_TEXT("1.7.42"));
constexpr Text kIconUrl = Make(AD_TEXT("https://cdn.example.com/icons/104242.png"));
constexpr Text kPriceUnit = Make(AD_TEXT("USD"));
constexpr Text kDetailUrl = Make(AD_TEXT("https://catalogue.example.com/apps/104242"));
// The average of a name, a company and a description.
constexpr Text kLocalized = Make(AD_TEXT("Localized text of average length..."));

using appdetail::hostkit::ModuleColumn;
using appdetail::hostkit::ReadOf;

constexpr size_t Length(const wchar16* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// The first unit of column C's name, as a switch picks a column by it: the
// columns one reader is asked for differ in their first unit (a switch with
// two alike does not compile).
constexpr wchar16 First(ModuleColumn column) {
    return ReadOf(column).name[0];
}

template <ModuleColumn C, size_t... I>
bool SameAfterFirst(const wchar16* column, std::index_sequence<I...>) noexcept {
    return ((column[1 + I] == ReadOf(C).name[1 + I]) && ...);
}
// Whether `column`, whose first unit is C's, is C's name: its other units and
// the terminator compared one by one with constants, stopping at the first
// that differs (so never past the column's terminator).
template <ModuleColumn C>
bool IsRestOf(const wchar16* column) noexcept {
    return SameAfterFirst<C>(column, std::make_index_sequence<Length(ReadOf(C).name)>());
}

// The two-call answer of a text: its size with the terminator, and as many
// of its units as the buffer takes (the whole text as a rule: a copy whose
// size is a constant where this is inlined).
[[gnu::always_inline]] inline HRESULT Answer(const Text& text, wchar16* buffer, uint32_t* length) noexcept {
    if (buffer != nullptr) {
        if (*length >= text.size)
            std::memcpy(buffer, text.units, text.size * sizeof(wchar16));
        else
            std::memcpy(buffer, text.units, *length * sizeof(wchar16));
    }
    *length = text.size;
    return S_OK;
}
// A number's answer.
HRESULT Answer(int32_t number, int32_t* value) noexcept {
    *value = number;
    return S_OK;
}

}  // namespace

void InstantRecordset::Start(int32_t id) noexcept {
    id_ = id;
    onRow_ = true;
}

HRESULT APPDETAIL_CALL InstantRecordset::MoveNext() noexcept {
    onRow_ = false;
    return S_FALSE;
}

HRESULT APPDETAIL_CALL InstantRecordset::GetString(const wchar16* column, wchar16* buffer, uint32_t* length) noexcept {
    if (kind_ == Kind::Text) return Answer(kLocalized, buffer, length);
    using C = ModuleColumn;
    switch (column[0]) {
        case First(C::Version): return IsRestOf<C::Version>(column) ? Answer(kVersion, buffer, length) : E_FAIL;
        case First(C::IconURL): return IsRestOf<C::IconURL>(column) ? Answer(kIconUrl, buffer, length) : E_FAIL;
        case First(C::PriceUnit): return IsRestOf<C::PriceUnit>(column) ? Answer(kPriceUnit, buffer, length) : E_FAIL;
        case First(C::DetailURL): return IsRestOf<C::DetailURL>(column) ? Answer(kDetailUrl, buffer, length) : E_FAIL;
        default: return E_FAIL;
    }
}

HRESULT APPDETAIL_CALL InstantRecordset::GetInt32(const wchar16* column, int32_t* value) noexcept {
    using C = ModuleColumn;
    switch (column[0]) {
        case First(C::ApplicationID): return IsRestOf<C::ApplicationID>(column) ? Answer(id_, value) : E_FAIL;
        case First(C::OrderIndex): return IsRestOf<C::OrderIndex>(column) ? Answer(id_ % 50, value) : E_FAIL;
        case First(C::Name): return IsRestOf<C::Name>(column) ? Answer(id_ * 3 + 1, value) : E_FAIL;
        case First(C::Company): return IsRestOf<C::Company>(column) ? Answer(id_ * 3 + 2, value) : E_FAIL;
        case First(C::Description): return IsRestOf<C::Description>(column) ? Answer(id_ * 3 + 3, value) : E_FAIL;
        default: return E_FAIL;
    }
}

HRESULT APPDETAIL_CALL InstantRecordset::GetUInt32(const wchar16*, uint32_t* value) noexcept {
    if (kind_ != Kind::Count) return E_FAIL;
    *value = 1;
    return S_OK;
}

HRESULT APPDETAIL_CALL InstantRecordset::GetDate(const wchar16*, double* value) noexcept {
    *value = 44000.5;
    return S_OK;
}

HRESULT APPDETAIL_CALL InstantRecordset::GetDouble(const wchar16*, double* value) noexcept {
    *value = 4.99;
    return S_OK;
}

HRESULT APPDETAIL_CALL InstantRecordset::GetInt64(const wchar16*, int64_t* value) noexcept {
    *value = 0;
    return S_OK;
}

InstantDatabase::InstantDatabase() noexcept
    : count_(InstantRecordset::Kind::Count),
      detail_(InstantRecordset::Kind::Detail),
      text_(InstantRecordset::Kind::Text) {}

HRESULT APPDETAIL_CALL InstantDatabase::ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) noexcept {
    // [snippet recognize]
    using appdetail::hostkit::StatementKind;
    // A text that is none of the module's statements fails: the benchmark
    // then reports fewer records, never a figure for queries not answered.
    const std::optional<appdetail::hostkit::ModuleStatement> statement =
        appdetail::hostkit::RecognizeTerminatedStatement(sql);
    if (!statement) return E_FAIL;
    InstantRecordset* answer = &detail_;  // DetailRows, PackageRows: statement->table, statement->id
    if (statement->kind == StatementKind::DetailProbe || statement->kind == StatementKind::PackageProbe) {
        answer = &count_;
    } else if (statement->kind == StatementKind::LocalizedString) {
        answer = &text_;  // statement->id, statement->language.view(): compared exactly
    }
    answer->Start(statement->id);
    answer->AddRef();  // the module's one reference; it releases the recordset once
    *recordset = answer;
    return S_OK;
    // [end]
}

}  // namespace bench
