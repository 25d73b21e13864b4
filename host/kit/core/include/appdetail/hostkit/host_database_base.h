// Bases for a host's own IHostDatabase and IHostRecordset: every slot the
// module never calls (the reserved ones) is answered here, once, so that an
// implementation writes only the slots that mean something.
//
//   class MyRecordset final : public appdetail::hostkit::HostRecordsetBase { ... MoveNext, readers, IsEOF ... };
//   class MyDatabase final : public appdetail::hostkit::HostDatabaseBase { ... AddRef, Release, ExecuteQuery ... };
//
// A reserved slot answers ReservedSlot(interface name, slot), E_NOTIMPL unless the
// class says otherwise: a test double overrides it to fail the test, since no
// caller should reach one. ReservedSlot sits after the interface's slots in
// the object's table, so the interface's layout is untouched.
#pragma once

#include "appdetail/host_database.h"

namespace appdetail::hostkit {

class HostDatabaseBase : public IHostDatabase {
public:
    HRESULT APPDETAIL_CALL Reserved2() noexcept final { return ReservedSlot("IHostDatabase", 2); }
    HRESULT APPDETAIL_CALL Reserved3() noexcept final { return ReservedSlot("IHostDatabase", 3); }
    HRESULT APPDETAIL_CALL Reserved4() noexcept final { return ReservedSlot("IHostDatabase", 4); }
    HRESULT APPDETAIL_CALL Reserved5() noexcept final { return ReservedSlot("IHostDatabase", 5); }
    HRESULT APPDETAIL_CALL Reserved6() noexcept final { return ReservedSlot("IHostDatabase", 6); }
    HRESULT APPDETAIL_CALL Reserved7() noexcept final { return ReservedSlot("IHostDatabase", 7); }
    HRESULT APPDETAIL_CALL Reserved8() noexcept final { return ReservedSlot("IHostDatabase", 8); }

protected:
    HostDatabaseBase() noexcept = default;
    ~HostDatabaseBase() = default;
    HostDatabaseBase(const HostDatabaseBase&) = delete;
    HostDatabaseBase& operator=(const HostDatabaseBase&) = delete;

    // What every reserved slot answers; `slot` is its position in the table.
    virtual HRESULT ReservedSlot(const char* /*interfaceName*/, int /*slot*/) noexcept { return E_NOTIMPL; }
};

class HostRecordsetBase : public IHostRecordset {
public:
    HRESULT APPDETAIL_CALL Reserved2() noexcept final { return ReservedSlot("IHostRecordset", 2); }
    HRESULT APPDETAIL_CALL Reserved3() noexcept final { return ReservedSlot("IHostRecordset", 3); }
    HRESULT APPDETAIL_CALL Reserved4() noexcept final { return ReservedSlot("IHostRecordset", 4); }
    HRESULT APPDETAIL_CALL Reserved6() noexcept final { return ReservedSlot("IHostRecordset", 6); }
    HRESULT APPDETAIL_CALL Reserved7() noexcept final { return ReservedSlot("IHostRecordset", 7); }
    HRESULT APPDETAIL_CALL Reserved8() noexcept final { return ReservedSlot("IHostRecordset", 8); }
    HRESULT APPDETAIL_CALL Reserved10() noexcept final { return ReservedSlot("IHostRecordset", 10); }
    HRESULT APPDETAIL_CALL Reserved12() noexcept final { return ReservedSlot("IHostRecordset", 12); }
    HRESULT APPDETAIL_CALL Reserved14() noexcept final { return ReservedSlot("IHostRecordset", 14); }
    HRESULT APPDETAIL_CALL Reserved16() noexcept final { return ReservedSlot("IHostRecordset", 16); }
    HRESULT APPDETAIL_CALL Reserved18() noexcept final { return ReservedSlot("IHostRecordset", 18); }

protected:
    HostRecordsetBase() noexcept = default;
    ~HostRecordsetBase() = default;
    HostRecordsetBase(const HostRecordsetBase&) = delete;
    HostRecordsetBase& operator=(const HostRecordsetBase&) = delete;

    virtual HRESULT ReservedSlot(const char* /*interfaceName*/, int /*slot*/) noexcept { return E_NOTIMPL; }
};

}  // namespace appdetail::hostkit
