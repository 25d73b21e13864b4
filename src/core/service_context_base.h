// ServiceContextBase: IServiceContext over one RefCountedCore, holding the
// settings a host gives a service (and the database a service gives a
// record). Only ever a base: ApplicationDetailService, ReservedService and
// ApplicationDetailRecord replace its QueryInterface rule with their own.
//
// Ownership: the database pointer is adopted as handed in (no AddRef); the sink
// gets an AddRef of its own; the optional value is a heap copy. Destruction
// gives them back in this order: the database, the optional value, the sink.
#pragma once

#include <cstdint>

#include "appdetail/interfaces.h"
#include "appdetail/ref_ptr.h"
#include "core/ref_counted_core.h"

namespace appdetail {

class ServiceContextBase : public IServiceContext, public RefCountedCore {
public:
    // Its own rule: IServiceContext and IUnknown, both with itself.
    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG APPDETAIL_CALL AddRef() noexcept override { return CoreAddRef(); }
    ULONG APPDETAIL_CALL Release() noexcept override { return CoreRelease(); }

    HRESULT APPDETAIL_CALL SetHostValues(uint32_t first, uint32_t second) noexcept override;
    HRESULT APPDETAIL_CALL SetClientTag(uint32_t tag) noexcept override;
    HRESULT APPDETAIL_CALL SetDetailTableNumber(int32_t number) noexcept override;
    HRESULT APPDETAIL_CALL SetOptionalValue(const uint32_t* value) noexcept override;
    HRESULT APPDETAIL_CALL SetNotificationSink(INotificationSink* sink) noexcept override;
    HRESULT APPDETAIL_CALL SetDatabase(IHostDatabase* database) noexcept override;

protected:
    ServiceContextBase() noexcept = default;
    ~ServiceContextBase() override;

    IHostDatabase* database() const noexcept { return database_.get(); }
    INotificationSink* sink() const noexcept { return sink_.get(); }
    uint32_t clientTag() const noexcept { return clientTag_; }
    int32_t detailTableNumber() const noexcept { return detailTableNumber_; }
    uint32_t firstHostValue() const noexcept { return firstHostValue_; }
    uint32_t secondHostValue() const noexcept { return secondHostValue_; }
    const uint32_t* optionalValue() const noexcept { return optionalValue_; }

private:
    void FreeOptionalValue() noexcept;

    uint32_t firstHostValue_ = 0;
    uint32_t secondHostValue_ = 0;
    uint32_t clientTag_ = 0;
    int32_t detailTableNumber_ = 0;
    uint32_t* optionalValue_ = nullptr;  // heap copy from AllocateBytes, or null
    RefPtr<INotificationSink> sink_;
    RefPtr<IHostDatabase> database_;
};

}  // namespace appdetail
