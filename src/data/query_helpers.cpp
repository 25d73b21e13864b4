#include "data/query_helpers.h"

#include <cstring>

#include "appdetail/ref_ptr.h"
#include "data/sql_literal.h"
#include "platform/format.h"

namespace appdetail {
namespace {

constexpr const wchar16* kProbePrefix =
    AD_TEXT("SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = '");
constexpr const wchar16* kCountColumn = AD_TEXT("count");
constexpr int kProbeAttempts = 11;  // the first attempt and up to 10 retries

constexpr const wchar16* kDetailTableFormat = AD_TEXT("Table_%d_Detail");
constexpr int32_t kStringDataSet = 1002;
constexpr const wchar16* kStringColumn = AD_TEXT("String");

// The largest text size taken from GetString: its byte count must fit in 32
// bits, so that the size arithmetic of a 32-bit build cannot wrap. Both builds
// apply the same limit.
constexpr uint32_t kMaxTextUnits = UINT32_MAX / sizeof(wchar16);

enum class ColumnRead {
    Text,      // the text was read and set
    Null,      // the column holds NULL: the text was set to empty
    NoMemory,  // the column holds a text that cannot be held: the text is as it was
    Failed,    // the size query failed or reported 0: the text is as it was
};

// Reads the text of a column whose size query reported `length` units
// (length > 0) into a buffer of exactly that size, and sets `text` to its
// units up to the first zero unit, never beyond the buffer.
ColumnRead ReadTextOfLength(IHostRecordset* recordset, const wchar16* column, uint32_t length,
                            WideString& text) noexcept {
    if (length > kMaxTextUnits) return ColumnRead::NoMemory;
    const size_t bytes = static_cast<size_t>(length) * sizeof(wchar16);
    wchar16* buffer = static_cast<wchar16*>(AllocateBytes(bytes));
    if (buffer == nullptr) return ColumnRead::NoMemory;
    // Zeroed first, so a host that writes less than it announced leaves zero
    // units behind instead of memory nobody wrote.
    std::memset(buffer, 0, bytes);
    uint32_t capacity = length;
    recordset->GetString(column, buffer, &capacity);  // the result is not examined
    size_t units = 0;
    while (units < length && buffer[units] != 0) ++units;

    ColumnRead outcome = ColumnRead::Text;
    try {
        WideString read(buffer, units);
        text.swap(read);  // the caller's text changes only once the copy exists
    } catch (...) {
        outcome = ColumnRead::NoMemory;
    }
    FreeBytes(buffer);
    return outcome;
}

// The two-call GetString under the NULL rule.
ColumnRead ReadColumn(IHostRecordset* recordset, const wchar16* column, WideString& text) noexcept {
    uint32_t length = 0;
    const HRESULT hr = recordset->GetString(column, nullptr, &length);
    if (SUCCEEDED(hr) && length > 0) return ReadTextOfLength(recordset, column, length, text);
    if (hr == E_HOSTDB_NULLVALUE) {
        text.clear();
        return ColumnRead::Null;
    }
    return ColumnRead::Failed;
}

}  // namespace

bool FormDetailProbeText(wchar16 (&out)[kQueryTextUnits], const wchar16* tableName) noexcept {
    return FormatText(out, AD_TEXT("SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = '%s'"),
                      tableName);
}

bool FormPackageProbeText(wchar16 (&out)[kQueryTextUnits], const wchar16* tableName) noexcept {
    return FormatText(out, AD_TEXT("%s%s%s"), kProbePrefix, tableName, AD_TEXT("';"));
}

bool FormRowQueryText(wchar16 (&out)[kQueryTextUnits], const wchar16* tableName, int32_t applicationId) noexcept {
    return FormatText(out, AD_TEXT("SELECT * FROM %s where ApplicationID = %d"), tableName, applicationId);
}

uint32_t ProbeTable(IHostDatabase* database, const wchar16* probeText) noexcept {
    uint32_t count = 0;
    if (database == nullptr || probeText == nullptr) return count;
    // Back to back, no pause: a failing query is simply asked again.
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        RefPtr<IHostRecordset> recordset;
        const HRESULT hr = database->ExecuteQuery(probeText, recordset.put());
        // A recordset that came with a failure is read too; a failed read
        // leaves the count as it was.
        if (recordset) recordset->GetUInt32(kCountColumn, &count);
        if (SUCCEEDED(hr)) break;
    }  // each attempt's recordset is given back before the next attempt
    return count;
}

bool ReadStringColumn(IHostRecordset* recordset, const wchar16* column, WideString& text) noexcept {
    if (recordset == nullptr || column == nullptr) return false;
    const ColumnRead read = ReadColumn(recordset, column, text);
    return read == ColumnRead::Text || read == ColumnRead::Null;
}

bool LookupLocalizedString(IHostDatabase* database, int32_t stringId, const wchar16* language,
                           WideString& text) noexcept {
    return LocalizedLookup(language).Find(database, stringId, text);
}

//   SELECT * FROM Table_1002_Detail WHERE StringID = <id> AND Language = '<language, quotes doubled>'
LocalizedLookup::LocalizedLookup(const wchar16* language) noexcept {
    wchar16 table[kTableNameUnits];
    wchar16 literal[kQueryTextUnits];
    suffix_[0] = 0;
    formed_ = FormatText(table, kDetailTableFormat, kStringDataSet) &&
              FormatText(prefix_, AD_TEXT("SELECT * FROM %s WHERE StringID = "), table) &&
              WriteSqlStringLiteral(literal, kQueryTextUnits, language) &&
              FormatText(suffix_, AD_TEXT(" AND Language = %s"), literal);
}

bool LocalizedLookup::Find(IHostDatabase* database, int32_t stringId, WideString& text) const noexcept {
    if (stringId == 0) {
        text.clear();
        return true;
    }
    if (database == nullptr || !formed_) return false;
    wchar16 sql[kQueryTextUnits];
    if (!FormatText(sql, AD_TEXT("%s%d%s"), prefix_, stringId, suffix_)) return false;  // never sent cut short

    RefPtr<IHostRecordset> recordset;
    database->ExecuteQuery(sql, recordset.put());  // only the recordset matters
    if (!recordset) return false;
    while (recordset->IsEOF() == 0) {
        // A row that holds a text is usable even when there is no memory to
        // hold it: the catalogue has the string, so the answer is true.
        if (ReadColumn(recordset.get(), kStringColumn, text) != ColumnRead::Failed) return true;
        recordset->MoveNext();  // the result is not examined
    }
    return false;
}

}  // namespace appdetail
