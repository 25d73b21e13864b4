// The module's detail service configured over a host database, as a host
// sets it up: detail table 1000, language en-US, no notification sink (the
// benchmarks ask only for what the catalogue holds).
#pragma once

#include <cstdint>
#include <vector>

#include "appdetail/interfaces.h"

namespace bench {

class DetailSession {
public:
    // The service gets a reference of its own on `database`.
    explicit DetailSession(IHostDatabase* database);
    ~DetailSession();
    DetailSession(const DetailSession&) = delete;
    DetailSession& operator=(const DetailSession&) = delete;

    // One QueryApplicationDetails: the collection (one reference, the
    // caller's), or null when the call fails or something was missing.
    IRecordCollection* Query(const std::vector<int32_t>& ids);

private:
    IApplicationDetailService* service_ = nullptr;
};

// The collection's count, then the collection released.
uint32_t CountAndRelease(IRecordCollection* collection);

}  // namespace bench
