/*
 * Turns result codes into a name, a hex number or both together, for use in messages; names come
 * from a linear search of a fixed table, and a code not in it is still described by its hex value.
 */
#include "result_names.h"

#include <cstdio>

#include "appdetail/hostkit/result_codes.h"

namespace appdetail::host {
namespace {

struct NamedResult {
    HRESULT code;
    const char* name;
};

constexpr NamedResult kNames[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {S_DATA_MISSING, "S_DATA_MISSING"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_HOSTDB_NULLVALUE, "E_HOSTDB_NULLVALUE"},
    {hostkit::E_HOSTKIT_SQL, "E_HOSTKIT_SQL"},
    {hostkit::E_HOSTKIT_NOROW, "E_HOSTKIT_NOROW"},
    {hostkit::E_HOSTKIT_NOCOLUMN, "E_HOSTKIT_NOCOLUMN"},
    {hostkit::E_HOSTKIT_TYPE, "E_HOSTKIT_TYPE"},
    {hostkit::E_HOSTKIT_RANGE, "E_HOSTKIT_RANGE"},
    {hostkit::E_HOSTKIT_OPEN, "E_HOSTKIT_OPEN"},
};

}  // namespace

// The returned pointer is to a string literal, so the caller may keep it and must not free it.
const char* ResultName(HRESULT result) noexcept {
    for (const NamedResult& named : kNames)
        if (named.code == result) return named.name;
    return "unknown";
}

std::string ResultHex(HRESULT result) {
    // Room for 0x, eight digits and the terminator.
    char text[11];
    // uint32_t keeps the bit pattern of a negative HRESULT, so E_FAIL prints as 0x80004005.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(result)));
    return text;
}

std::string DescribeResult(HRESULT result) {
    return std::string(ResultName(result)) + " (" + ResultHex(result) + ")";
}

}  // namespace appdetail::host
