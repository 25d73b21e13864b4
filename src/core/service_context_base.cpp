/*
 * Stores what the host hands over and gives it back on destruction. Each setter runs inside
 * GuardedCall and replaces one setting; derived classes read them through the protected accessors.
 * Plain numbers are copied, while the optional value, sink and database each follow their own
 * ownership rule. No lock is taken, so setters and readers must not overlap across threads.
 */
#include "core/service_context_base.h"

#include "core/guarded_call.h"
#include "core/memory.h"
#include "core/query_interface.h"

namespace appdetail {

ServiceContextBase::~ServiceContextBase() {
    // Released by hand to fix the order: left to the members' own destructors, the database would
    // go after the optional value.
    database_.reset();
    FreeOptionalValue();
    sink_.reset();
}

HRESULT APPDETAIL_CALL ServiceContextBase::QueryInterface(REFIID iid, void** out) noexcept {
    // Both IDs answer the same part, so the IUnknown pointer equals the IServiceContext one.
    static constexpr InterfaceEntry<ServiceContextBase> kInterfaces[] = {
        {&IID_IServiceContext, &PartOf<ServiceContextBase, IServiceContext>},
        {&IID_IUnknown, &PartOf<ServiceContextBase, IServiceContext>},
    };
    return QueryInterfaceFromTable(this, kInterfaces, iid, out);
}

// Every setter's boundary answers E_FAIL, the one failure of the interface.

HRESULT APPDETAIL_CALL ServiceContextBase::SetHostValues(uint32_t first, uint32_t second) noexcept {
    return GuardedCall(E_FAIL, [&] {
        firstHostValue_ = first;
        secondHostValue_ = second;
        return S_OK;
    });
}

HRESULT APPDETAIL_CALL ServiceContextBase::SetClientTag(uint32_t tag) noexcept {
    return GuardedCall(E_FAIL, [&] {
        clientTag_ = tag;
        return S_OK;
    });
}

HRESULT APPDETAIL_CALL ServiceContextBase::SetDetailTableNumber(int32_t number) noexcept {
    return GuardedCall(E_FAIL, [&] {
        detailTableNumber_ = number;
        return S_OK;
    });
}

HRESULT APPDETAIL_CALL ServiceContextBase::SetOptionalValue(const uint32_t* value) noexcept {
    return GuardedCall(E_FAIL, [&] {
        // Null does not clear: an earlier value stays and the call succeeds.
        if (value == nullptr) return S_OK;
        void* block = AllocateBytes(sizeof(uint32_t));
        FreeOptionalValue();
        // The old value is already freed here, so a failed allocation leaves none set.
        if (block == nullptr) return E_FAIL;
        optionalValue_ = static_cast<uint32_t*>(block);
        *optionalValue_ = *value;
        return S_OK;
    });
}

HRESULT APPDETAIL_CALL ServiceContextBase::SetNotificationSink(INotificationSink* sink) noexcept {
    return GuardedCall(E_FAIL, [&] {
        // The new reference is taken before the old one goes, so a sink set
        // twice stays alive.
        RefPtr<INotificationSink> next = RefPtr<INotificationSink>::copy(sink);
        sink_ = std::move(next);
        return S_OK;
    });
}

HRESULT APPDETAIL_CALL ServiceContextBase::SetDatabase(IHostDatabase* database) noexcept {
    return GuardedCall(E_FAIL, [&] {
        // Takes over the caller's reference, which the caller must not release again.
        database_.reset(database);
        return S_OK;
    });
}

void ServiceContextBase::FreeOptionalValue() noexcept {
    FreeBytes(optionalValue_);
    // Null keeps a later call, from the setter or destructor, from freeing the block twice.
    optionalValue_ = nullptr;
}

}  // namespace appdetail
