#include "records/package_query.h"

#include "core/eight_bytes.h"
#include "core/memory.h"
#include "core/text_block.h"
#include "appdetail/ref_ptr.h"
#include "data/query_helpers.h"
#include "platform/format.h"
#include "records/install_package_record.h"
#include "records/record_collection.h"

namespace appdetail {
namespace {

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
    if (row->GetInt64(AD_TEXT("Size"), size.AsInt64Out()) >= 0) package->SetSize(size);
    int32_t method = 0;
    if (row->GetInt32(AD_TEXT("InstallMethod"), &method) >= 0) package->SetInstallMethod(method);
    read(kLanguageText, AD_TEXT("Language"));
    read(kPackageUrlText, AD_TEXT("PackageURL"));
    EightBytes installSize;
    if (row->GetInt64(AD_TEXT("InstallSize"), installSize.AsInt64Out()) >= 0) package->SetInstallSize(installSize);
    read(kConfigStringText, AD_TEXT("ConfigString"));
    package->SetTexts(texts);
}

}  // namespace

HRESULT QueryPackages(IHostDatabase* database, int32_t applicationId, IRecordCollection** packages) noexcept {
    wchar16 tableName[kTableNameUnits];
    wchar16 query[kQueryTextUnits];
    if (!FormatText(tableName, AD_TEXT("Table_%d_Detail_Ext"), kPackageDataSet)) return E_FAIL;
    if (!FormPackageProbeText(query, tableName) || ProbeTable(database, query) == 0) return E_FAIL;

    RowQuery rowQuery(tableName);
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
