// ReservedService: a service kind that accepts QueryRecords and yields
// nothing. Bases: IReservedService (primary), then ServiceContextBase.
#pragma once

#include "appdetail/interfaces.h"
#include "core/service_context_base.h"

namespace appdetail {

class ReservedService final : public IReservedService, public ServiceContextBase {
public:
    ReservedService() noexcept = default;

    // IReservedService, then IServiceContext, then IUnknown.
    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG APPDETAIL_CALL AddRef() noexcept override { return CoreAddRef(); }
    ULONG APPDETAIL_CALL Release() noexcept override { return CoreRelease(); }

    HRESULT APPDETAIL_CALL QueryRecords(uint32_t first, uint32_t second, uint32_t third, void** records,
                                        uint32_t fifth) noexcept override;

private:
    ~ReservedService() override = default;
};

}  // namespace appdetail
