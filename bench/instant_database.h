// A host database that answers the module's queries at once, from values it
// holds: the count of the table probe, one detail row per ID, and one text
// per string lookup. A benchmark over it measures the module's own work.
//
// Its texts have the lengths of the generated catalogue's (generated_catalogue.h),
// so that the module's allocations match what a real catalogue costs. Its
// objects live as long as it does: AddRef and Release only count, and the
// benchmark owns it.
#pragma once

#include <cstdint>

#include "appdetail/host_database.h"

namespace bench {

// A recordset over one row of values chosen by the query.
class InstantRecordset final : public IHostRecordset {
public:
    enum class Kind { Count, Detail, Text };
    explicit InstantRecordset(Kind kind) noexcept : kind_(kind) {}

    // Stands on the row for `id` (the detail row's application ID).
    void Start(int32_t id) noexcept;

    ULONG APPDETAIL_CALL AddRef() noexcept override { return ++references_; }
    ULONG APPDETAIL_CALL Release() noexcept override { return --references_; }
    HRESULT APPDETAIL_CALL Reserved2() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved3() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved4() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL MoveNext() noexcept override;
    HRESULT APPDETAIL_CALL Reserved6() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved7() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved8() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetDate(const wchar16* column, double* value) noexcept override;
    HRESULT APPDETAIL_CALL Reserved10() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetString(const wchar16* column, wchar16* buffer, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL Reserved12() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetDouble(const wchar16* column, double* value) noexcept override;
    HRESULT APPDETAIL_CALL Reserved14() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetInt64(const wchar16* column, int64_t* value) noexcept override;
    HRESULT APPDETAIL_CALL Reserved16() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetInt32(const wchar16* column, int32_t* value) noexcept override;
    HRESULT APPDETAIL_CALL Reserved18() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetUInt32(const wchar16* column, uint32_t* value) noexcept override;
    int32_t APPDETAIL_CALL IsEOF() noexcept override { return onRow_ ? 0 : 1; }

private:
    Kind kind_;
    int32_t id_ = 0;
    bool onRow_ = false;
    uint32_t references_ = 0;
};

class InstantDatabase final : public IHostDatabase {
public:
    InstantDatabase() noexcept;

    ULONG APPDETAIL_CALL AddRef() noexcept override { return ++references_; }
    ULONG APPDETAIL_CALL Release() noexcept override { return --references_; }
    HRESULT APPDETAIL_CALL Reserved2() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved3() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved4() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved5() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved6() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved7() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved8() noexcept override { return E_NOTIMPL; }
    // By the statement the protocol's recognizer gives: a probe answers 1, a
    // lookup a text, a row query the detail row of its ID; any other text
    // fails with no recordset.
    HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) noexcept override;

    uint32_t references() const noexcept { return references_; }

private:
    uint32_t references_ = 1;
    InstantRecordset count_;
    InstantRecordset detail_;
    InstantRecordset text_;
};

}  // namespace bench
