#include "data/query_helpers.h"

#include <cstring>

#include "appdetail/ref_ptr.h"
#include "data/host_contract.h"
#include "data/sql_literal.h"
#include "platform/format.h"

namespace appdetail {
namespace {

using contract::Column;
using contract::ColumnFor;
using Reader = contract::Reader;

constexpr const wchar16* kCountColumn = ColumnFor<Column::count, Reader::GetUInt32>();
constexpr const wchar16* kStringColumn = ColumnFor<Column::String, Reader::GetString>();

// The largest text size taken from GetString: its byte count must fit in 32
// bits, so that the size arithmetic of a 32-bit build cannot wrap. Both builds
// apply the same limit.
constexpr uint32_t kMaxTextUnits = UINT32_MAX / sizeof(wchar16);

enum class ColumnRead {
    Text,      // the text was read and added (nothing for a NULL)
    NoMemory,  // the column holds a text that cannot be held: nothing added
    Failed,    // the size query failed or reported 0: nothing added
};

// The two-call GetString under the NULL rule. A text of `length` units
// (terminator included) is read into that many zeroed units at the end of
// `texts`, the staging room reused from one read to the next: a host that
// writes less than it announced leaves zero units behind, never memory
// nobody wrote, and one that fills every unit given (the terminator's place
// included) gives a text of all of them. Then the units from the first zero
// on are dropped.
ColumnRead ReadColumn(IHostRecordset* recordset, const wchar16* column, TextStaging& texts) noexcept {
    uint32_t length = 0;
    static_assert(Reader::APPDETAIL_NULL_IS_EMPTY_TEXT_FOR == Reader::GetString, "the NULL rule read here");
    const HRESULT hr = recordset->GetString(column, nullptr, &length);
    if (SUCCEEDED(hr) && length > 0) {
        if (length > kMaxTextUnits) return ColumnRead::NoMemory;
        const size_t start = texts.size();
        wchar16* const room = texts.Extend(length);
        if (room == nullptr) return ColumnRead::NoMemory;
        uint32_t capacity = length;
        recordset->GetString(column, room, &capacity);  // the result is not examined
        texts.Shrink(start + UnitsBeforeZero(room, length));
        return ColumnRead::Text;
    }
    if (hr == E_HOSTDB_NULLVALUE) return ColumnRead::Text;  // the empty text
    return ColumnRead::Failed;
}

}  // namespace

bool FormDetailProbeText(wchar16 (&out)[kQueryTextUnits], const wchar16* tableName) noexcept {
    return FormatText(out, APPDETAIL_CONTRACT_TEXT(APPDETAIL_PROBE_HEAD "%s" APPDETAIL_DETAIL_PROBE_END), tableName);
}

bool FormPackageProbeText(wchar16 (&out)[kQueryTextUnits], const wchar16* tableName) noexcept {
    return FormatText(out, APPDETAIL_CONTRACT_TEXT(APPDETAIL_PROBE_HEAD "%s" APPDETAIL_PACKAGE_PROBE_END), tableName);
}

RowQuery::RowQuery(const wchar16* tableName) noexcept {
    text_.FormHead(APPDETAIL_CONTRACT_TEXT(APPDETAIL_ROWS_HEAD "%s" APPDETAIL_ROWS_AFTER_TABLE), tableName);
}

const wchar16* RowQuery::For(int32_t applicationId) noexcept {
    return text_.WithNumber(applicationId);
}

QueryText::QueryText(const QueryText& other) noexcept : head_(other.head_), formed_(other.formed_) {
    if (formed_) std::memcpy(text_, other.text_, head_ * sizeof(wchar16));
}

const wchar16* QueryText::WithNumber(int32_t number, const wchar16* tail, size_t tailLength) noexcept {
    if (!formed_) return nullptr;
    wchar16 digits[11];
    const size_t count = DecimalDigits(number, digits);
    // The head leaves kQueryTextUnits - head_ units, the terminator's among them.
    const size_t room = kQueryTextUnits - 1 - head_;
    if (count > room || tailLength > room - count) return nullptr;
    wchar16* at = text_ + head_;
    std::memcpy(at, digits, count * sizeof(wchar16));
    at += count;
    if (tailLength != 0) std::memcpy(at, tail, tailLength * sizeof(wchar16));
    at[tailLength] = 0;
    return text_;
}

uint32_t ProbeTable(IHostDatabase* database, const wchar16* probeText) noexcept {
    uint32_t count = 0;
    if (database == nullptr || probeText == nullptr) return count;
    // Back to back, no pause: a failing query is simply asked again.
    for (int attempt = 0; attempt < contract::kProbeAttempts; ++attempt) {
        RefPtr<IHostRecordset> recordset;
        const HRESULT hr = database->ExecuteQuery(probeText, recordset.put());
        // A recordset that came with a failure is read too; a failed read
        // leaves the count as it was.
        if (recordset) recordset->GetUInt32(kCountColumn, &count);
        if (SUCCEEDED(hr)) break;
    }  // each attempt's recordset is given back before the next attempt
    return count;
}

bool ReadStringColumn(IHostRecordset* recordset, const wchar16* column, TextStaging& texts) noexcept {
    if (recordset == nullptr || column == nullptr) return false;
    return ReadColumn(recordset, column, texts) == ColumnRead::Text;
}

bool LookupLocalizedString(IHostDatabase* database, int32_t stringId, const wchar16* language,
                           TextStaging& texts) noexcept {
    return LocalizedLookup(language).Find(database, stringId, texts);
}

// The lookup: the rows head and the string table's name, the ID, then the
// language as a literal with its quotes doubled.
LocalizedLookup::LocalizedLookup(const wchar16* language) noexcept {
    wchar16 table[kTableNameUnits];
    wchar16 literal[kQueryTextUnits];
    suffix_[0] = 0;
    formed_ = FormatText(table, APPDETAIL_CONTRACT_TEXT(APPDETAIL_DETAIL_TABLE_FORMAT), contract::kStringTable) &&
              sql_.FormHead(APPDETAIL_CONTRACT_TEXT(APPDETAIL_ROWS_HEAD "%s" APPDETAIL_LOOKUP_AFTER_TABLE), table) &&
              WriteSqlStringLiteral(literal, kQueryTextUnits, language) &&
              FormatText(suffix_, APPDETAIL_CONTRACT_TEXT(APPDETAIL_LOOKUP_AFTER_ID "%s"), literal);
    while (suffix_[suffixLength_] != 0) ++suffixLength_;
}

bool LocalizedLookup::Find(IHostDatabase* database, int32_t stringId, TextStaging& texts) noexcept {
    if (stringId == 0) return true;  // the empty text
    if (database == nullptr || !formed_) return false;
    const wchar16* const sql = sql_.WithNumber(stringId, suffix_, suffixLength_);
    if (sql == nullptr) return false;  // never sent cut short

    RefPtr<IHostRecordset> recordset;
    database->ExecuteQuery(sql, recordset.put());  // only the recordset matters
    if (!recordset) return false;
    while (recordset->IsEOF() == 0) {
        // A row that holds a text is usable even when there is no memory to
        // hold it: the catalogue has the string, so the answer is true.
        if (ReadColumn(recordset.get(), kStringColumn, texts) != ColumnRead::Failed) return true;
        recordset->MoveNext();  // the result is not examined
    }
    return false;
}

}  // namespace appdetail
