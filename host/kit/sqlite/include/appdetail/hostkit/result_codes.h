// Result codes of the SQLite host kit. They sit beside the host database's
// E_HOSTDB_NULLVALUE (0x81040002, base_types.h) in the same facility, so a
// host tells at a glance which layer answered; the module itself only tests
// their sign. Their values, names and meanings are public, in
// appdetail/result_description.h (AppdetailFindResult, DescribeResult), which
// says when each is answered.
#pragma once

#include "appdetail/result_description.h"

namespace appdetail::hostkit {

constexpr HRESULT E_HOSTKIT_SQL = APPDETAIL_E_HOSTKIT_SQL;
constexpr HRESULT E_HOSTKIT_NOROW = APPDETAIL_E_HOSTKIT_NOROW;
constexpr HRESULT E_HOSTKIT_NOCOLUMN = APPDETAIL_E_HOSTKIT_NOCOLUMN;
constexpr HRESULT E_HOSTKIT_TYPE = APPDETAIL_E_HOSTKIT_TYPE;
constexpr HRESULT E_HOSTKIT_RANGE = APPDETAIL_E_HOSTKIT_RANGE;
constexpr HRESULT E_HOSTKIT_OPEN = APPDETAIL_E_HOSTKIT_OPEN;

}  // namespace appdetail::hostkit
