#include "bench/instant_database.h"

#include <cstring>
#include <optional>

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
constexpr Text kNoText = {nullptr, 0};

size_t Length(const wchar16* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Columns by first unit and length: every name the module reads differs in one.
constexpr uint32_t Key(wchar16 first, size_t length) {
    return static_cast<uint32_t>(first) << 8 | static_cast<uint32_t>(length);
}
uint32_t KeyOf(const wchar16* column) {
    return Key(column[0], Length(column));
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
    Text text = kLocalized;
    if (kind_ != Kind::Text) {
        switch (KeyOf(column)) {
            case Key('V', 7): text = kVersion; break;
            case Key('I', 7): text = kIconUrl; break;
            case Key('P', 9): text = kPriceUnit; break;
            case Key('D', 9): text = kDetailUrl; break;
            default: text = kNoText; break;
        }
    }
    if (text.units == nullptr) return E_FAIL;
    if (buffer != nullptr)
        std::memcpy(buffer, text.units, (text.size < *length ? text.size : *length) * sizeof(wchar16));
    *length = text.size;
    return S_OK;
}

HRESULT APPDETAIL_CALL InstantRecordset::GetInt32(const wchar16* column, int32_t* value) noexcept {
    switch (KeyOf(column)) {
        case Key('A', 13): *value = id_; return S_OK;
        case Key('O', 10): *value = id_ % 50; return S_OK;
        case Key('N', 4): *value = id_ * 3 + 1; return S_OK;
        case Key('C', 7): *value = id_ * 3 + 2; return S_OK;
        case Key('D', 11): *value = id_ * 3 + 3; return S_OK;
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
