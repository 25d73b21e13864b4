// Result codes of the SQLite host kit. They sit beside the host database's
// E_HOSTDB_NULLVALUE (0x81040002, base_types.h) in the same facility, so a
// host tells at a glance which layer answered; the module itself only tests
// their sign.
#pragma once

#include "appdetail/base_types.h"

namespace appdetail::hostkit {

// A statement did not compile, held no statement or more than one, or a step
// failed (ExecuteQuery, MoveNext, ExecuteScript).
constexpr HRESULT E_HOSTKIT_SQL = static_cast<HRESULT>(0x81040101u);
// A reader was called while the recordset stands on no row.
constexpr HRESULT E_HOSTKIT_NOROW = static_cast<HRESULT>(0x81040102u);
// No result column has the name asked for.
constexpr HRESULT E_HOSTKIT_NOCOLUMN = static_cast<HRESULT>(0x81040103u);
// The value's type cannot be read by that reader (text for GetInt32, a BLOB
// for GetDate, a text that is not a date).
constexpr HRESULT E_HOSTKIT_TYPE = static_cast<HRESULT>(0x81040104u);
// An integer outside the reader's range.
constexpr HRESULT E_HOSTKIT_RANGE = static_cast<HRESULT>(0x81040105u);
// A catalogue could not be opened or built: missing, unreadable, not an
// SQLite database, or its script failed.
constexpr HRESULT E_HOSTKIT_OPEN = static_cast<HRESULT>(0x81040106u);

}  // namespace appdetail::hostkit
