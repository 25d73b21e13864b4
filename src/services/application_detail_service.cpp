#include "services/application_detail_service.h"

#include <cassert>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "appdetail/ref_ptr.h"
#include "core/eight_bytes.h"
#include "core/guarded_call.h"
#include "core/memory.h"
#include "core/query_interface.h"
#include "core/text_block.h"
#include "data/host_contract.h"
#include "data/query_helpers.h"
#include "platform/format.h"
#include "platform/guid.h"
#include "records/application_detail_record.h"
#include "records/record_collection.h"
#include "services/missing_data_report.h"

namespace appdetail {
namespace {

using contract::Column;
using contract::ColumnFor;
using Reader = contract::Reader;

constexpr size_t kLanguageUnits = sizeof(DetailQueryRequest::language) / sizeof(wchar16);
static_assert(kLanguageUnits == APPDETAIL_MAX_LANGUAGE_UNITS, "the contract's longest language");
struct TextColumn {
    const wchar16* column;
    ApplicationText slot;
};

// Plain text columns, read in this order.
const TextColumn kTextColumns[] = {
    {ColumnFor<Column::Version, Reader::GetString>(), kVersionText},
    {ColumnFor<Column::IconURL, Reader::GetString>(), kIconUrlText},
    {ColumnFor<Column::PriceUnit, Reader::GetString>(), kPriceUnitText},
    {ColumnFor<Column::DetailURL, Reader::GetString>(), kDetailUrlText},
};

// Columns holding string IDs into the localized-string table, in this order.
const TextColumn kLocalizedColumns[] = {
    {ColumnFor<Column::Name, Reader::GetInt32>(), kNameText},
    {ColumnFor<Column::Company, Reader::GetInt32>(), kCompanyText},
    {ColumnFor<Column::Description, Reader::GetInt32>(), kDescriptionText},
};
// A record reports at most one missing string per localized column.
constexpr size_t kMissingStringsPerRecord = std::size(kLocalizedColumns);

// Room for `items` times `each` entries; throws std::length_error when that
// count does not fit, std::bad_alloc when the room cannot be had.
void ReserveFor(Vector<int32_t>& list, size_t items, size_t each) {
    if (items > list.max_size() / each) throw std::length_error("missing list");
    list.reserve(items * each);
}

// Reads the current row into the record; a failed read leaves that value
// absent and the row goes on. String IDs whose text the catalogue lacks in
// the language go onto missingStrings, which has room for
// kMissingStringsPerRecord more for every record still to be filled. The
// texts are collected in `texts` (kept from one record to the next) and
// given to the record in one block; when that block cannot be allocated the
// record's texts stay absent, and the missing strings are reported all the
// same.
void FillRecord(ApplicationDetailRecord* record, IHostRecordset* row, IHostDatabase* database, LocalizedLookup& lookup,
                TextBlockBuilder& texts, Vector<int32_t>& missingStrings) noexcept {
    int32_t number = 0;
    if (row->GetInt32(ColumnFor<Column::ApplicationID, Reader::GetInt32>(), &number) >= 0)
        record->SetApplicationID(number);
    if (row->GetInt32(ColumnFor<Column::OrderIndex, Reader::GetInt32>(), &number) >= 0) record->SetOrderIndex(number);
    EightBytes value;
    if (row->GetDate(ColumnFor<Column::ReleaseDate, Reader::GetDate>(), value.AsDoubleOut()) >= 0)
        record->SetReleaseDate(value);
    if (row->GetDouble(ColumnFor<Column::Price, Reader::GetDouble>(), value.AsDoubleOut()) >= 0)
        record->SetPrice(value);
    texts.Clear();
    for (const TextColumn& text : kTextColumns) {
        texts.Put(text.slot, [&](TextStaging& staging) { return ReadStringColumn(row, text.column, staging); });
    }
    for (const TextColumn& text : kLocalizedColumns) {
        int32_t stringId = 0;
        if (row->GetInt32(text.column, &stringId) < 0) continue;
        const auto find = [&](TextStaging& staging) { return lookup.Find(database, stringId, staging); };
        if (!texts.Put(text.slot, find)) {
            assert(missingStrings.size() < missingStrings.capacity() && "reserved for every record");
            missingStrings.push_back(stringId);
        }
    }
    record->SetTexts(texts);
}

}  // namespace

HRESULT APPDETAIL_CALL ApplicationDetailService::QueryInterface(REFIID iid, void** out) noexcept {
    using Self = ApplicationDetailService;
    static constexpr InterfaceEntry<Self> kInterfaces[] = {
        {&IID_IApplicationDetailService, &PartOf<Self, IApplicationDetailService>},
        {&IID_IServiceContext, &PartOf<Self, IServiceContext>},
        {&IID_IUnknown, &PartOf<Self, IApplicationDetailService>},
    };
    return QueryInterfaceFromTable(this, kInterfaces, iid, out);
}

// The boundary: an exception answers E_FAIL. Nothing that can throw runs
// after the collection has been handed to the caller, so E_FAIL always comes
// with nothing at `details` and the request GUID all zeros.
HRESULT APPDETAIL_CALL ApplicationDetailService::QueryApplicationDetails(DetailQueryRequest request, const int32_t* ids,
                                                                         uint32_t count, IRecordCollection** details,
                                                                         GUID* requestId) noexcept {
    return GuardedCall(E_FAIL, [&] { return RunQuery(request, ids, count, details, requestId); });
}

HRESULT ApplicationDetailService::RunQuery(const DetailQueryRequest& request, const int32_t* ids, uint32_t count,
                                           IRecordCollection** details, GUID* requestId) {
    if (details == nullptr || requestId == nullptr || (ids == nullptr && count != 0)) return E_POINTER;
    std::memset(requestId, 0, sizeof(GUID));
    IHostDatabase* const database = this->database();
    if (database == nullptr) return E_FAIL;

    // At most the 32 inline units are the language, terminated or not.
    wchar16 language[kLanguageUnits + 1];
    size_t languageLength = 0;
    while (languageLength < kLanguageUnits && request.language[languageLength] != 0) {
        language[languageLength] = request.language[languageLength];
        ++languageLength;
    }
    language[languageLength] = 0;

    wchar16 tableName[kTableNameUnits];
    wchar16 query[kQueryTextUnits];
    uint32_t tableCount = 0;
    if (FormatText(tableName, APPDETAIL_CONTRACT_TEXT(APPDETAIL_DETAIL_TABLE_FORMAT), detailTableNumber()) &&
        FormDetailProbeText(query, tableName)) {
        tableCount = ProbeTable(database, query);
    }

    // Both lists and the collection get all the room they can need before
    // any row is read (one entry per ID, one per localized column of each
    // record, one item per ID), so no ID is lost to a list that cannot grow
    // and no record is dropped after its lookups ran. Room that cannot be had
    // throws: the boundary answers E_FAIL.
    Vector<int32_t> missingApplications;
    Vector<int32_t> missingStrings;
    ReserveFor(missingApplications, count, 1);
    ReserveFor(missingStrings, count, kMissingStringsPerRecord);

    RefPtr<ApplicationDetailCollection> collection =
        RefPtr<ApplicationDetailCollection>::adopt(MakeObject<ApplicationDetailCollection>());
    if (!collection) return E_FAIL;
    if (tableCount != 0) collection->Reserve(count);  // no table, no record

    if (tableCount == 0) {
        missingApplications.assign(ids, ids + count);
    } else {
        LocalizedLookup lookup(language);
        RowQuery rowQuery(tableName);
        TextBlockBuilder texts(kApplicationTextCount);
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t id = ids[i];
            const wchar16* const sql = rowQuery.For(id);
            if (sql == nullptr) continue;
            RefPtr<IHostRecordset> row;
            if (database->ExecuteQuery(sql, row.put()) < 0 || !row) continue;
            if (row->IsEOF() != 0) {
                missingApplications.push_back(id);
                continue;
            }
            RefPtr<ApplicationDetailRecord> record =
                RefPtr<ApplicationDetailRecord>::adopt(MakeObject<ApplicationDetailRecord>());
            if (!record) continue;
            // The record keeps a database reference of its own for its package query.
            database->AddRef();
            static_cast<IServiceContext*>(record.get())->SetDatabase(database);
            FillRecord(record.get(), row.get(), database, lookup, texts, missingStrings);
            [[maybe_unused]] const bool appended = collection->Append(record.get());  // into reserved room
            assert(appended && "the collection has room for every ID");
            record.reset();  // the collection now holds the only reference
            row->MoveNext();
            row.reset();
        }
    }

    HRESULT result = HandCollectionToCaller(collection.detach(), details);

    if (!missingApplications.empty() || !missingStrings.empty()) {
        CreateGuid(requestId);
        if (SendMissingDataReport(missingStrings, missingApplications, sink(), requestId, clientTag(), language) == 1) {
            result = S_DATA_MISSING;
        }
    }
    return result;
}

}  // namespace appdetail
