#include "records/package_query.h"

#include "appdetail/ref_ptr.h"
#include "core/eight_bytes.h"
#include "core/memory.h"
#include "core/text_block.h"
#include "data/host_contract.h"
#include "data/query_helpers.h"
#include "platform/format.h"
#include "records/install_package_record.h"
#include "records/record_collection.h"

namespace appdetail {
namespace {

using contract::Column;
using contract::ColumnFor;
using Reader = contract::Reader;

// Reads one package row, column by column in this order; a failed read
// leaves that value absent and the row goes on. The texts are read straight
// into `texts` (kept from one row to the next) and given to the record in one
// block; when that block cannot be allocated they stay absent.
void FillPackage(InstallPackageRecord* package, IHostRecordset* row, TextBlockBuilder& texts) noexcept {
    const auto read = [&](PackageText slot, const wchar16* column) {
        texts.Put(slot, [&](TextStaging& staging) { return ReadStringColumn(row, column, staging); });
    };
    texts.Clear();
    EightBytes size;
    if (row->GetInt64(ColumnFor<Column::Size, Reader::GetInt64>(), size.AsInt64Out()) >= 0) package->SetSize(size);
    int32_t method = 0;
    if (row->GetInt32(ColumnFor<Column::InstallMethod, Reader::GetInt32>(), &method) >= 0)
        package->SetInstallMethod(method);
    read(kLanguageText, ColumnFor<Column::Language, Reader::GetString>());
    read(kPackageUrlText, ColumnFor<Column::PackageURL, Reader::GetString>());
    EightBytes installSize;
    if (row->GetInt64(ColumnFor<Column::InstallSize, Reader::GetInt64>(), installSize.AsInt64Out()) >= 0)
        package->SetInstallSize(installSize);
    read(kConfigStringText, ColumnFor<Column::ConfigString, Reader::GetString>());
    package->SetTexts(texts);
}

// The texts of the package query that no call changes, as every record's
// packages are in the one package table (kPackageDataSet): the table's
// probe and the head of its row query. Formed once, at the first call, and
// shared by every call after it (each call copies the row query's head and
// writes its own ID after it).
struct PackageTexts {
    wchar16 tableName[kTableNameUnits];
    bool named = FormatText(tableName, APPDETAIL_CONTRACT_TEXT(APPDETAIL_DETAIL_EXT_TABLE_FORMAT), kPackageDataSet);
    wchar16 probe[kQueryTextUnits];
    bool probed = named && FormPackageProbeText(probe, tableName);
    RowQuery rows{named ? tableName : nullptr};  // For answers null unless its head was formed
};

const PackageTexts& SharedPackageTexts() noexcept {
    static const PackageTexts texts{};
    return texts;
}

}  // namespace

HRESULT QueryPackages(IHostDatabase* database, int32_t applicationId, IRecordCollection** packages) noexcept {
    const PackageTexts& formed = SharedPackageTexts();
    if (!formed.probed || ProbeTable(database, formed.probe) == 0) return E_FAIL;

    RowQuery rowQuery(formed.rows);
    const wchar16* const sql = rowQuery.For(applicationId);
    if (sql == nullptr) return E_FAIL;
    RefPtr<IHostRecordset> row;
    if (database->ExecuteQuery(sql, row.put()) < 0 || !row) return E_FAIL;

    InstallPackageCollection* collection = MakeObject<InstallPackageCollection>();
    if (collection == nullptr) return E_FAIL;

    TextBlockBuilder texts(kPackageTextCount);
    while (row->IsEOF() == 0) {
        RefPtr<InstallPackageRecord> package = RefPtr<InstallPackageRecord>::adopt(MakeObject<InstallPackageRecord>());
        if (!package) break;  // the records made so far stay, and the query still succeeds
        FillPackage(package.get(), row.get(), texts);
        collection->Append(package.get());
        package.reset();  // the collection now holds the only reference
        row->MoveNext();
    }
    row.reset();
    return HandCollectionToCaller(collection, packages);
}

}  // namespace appdetail
