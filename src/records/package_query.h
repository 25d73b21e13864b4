// The package query behind IApplicationDetail::GetPackages: reads the
// package table afresh and hands back a new InstallPackageCollection.
#pragma once

#include <cstdint>

#include "appdetail/host_contract.h"
#include "appdetail/interfaces.h"

namespace appdetail {

// The package table's data-set number, whatever detail table the service reads.
constexpr int32_t kPackageDataSet = APPDETAIL_PACKAGE_TABLE_NUMBER;

//   S_OK    *packages holds a new collection, the caller's only reference; an
//           application without package rows gives an empty one.
//   E_FAIL  the table is absent (or never answered), the row query failed or
//           gave no recordset, or the collection could not be made; *packages
//           is left as it was.
// Every recordset obtained is given back before returning.
HRESULT QueryPackages(IHostDatabase* database, int32_t applicationId, IRecordCollection** packages) noexcept;

}  // namespace appdetail
