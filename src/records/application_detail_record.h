// ApplicationDetailRecord: one application's details as the host reads them
// through IApplicationDetail. Bases: IApplicationDetail (primary), then
// ServiceContextBase, of whose settings the record uses only the database
// (set by the filling service through the record's IServiceContext part,
// used by the package query). The host cannot reach IServiceContext: the
// record answers IApplicationDetail and IUnknown only.
//
// Eleven values, each with a 32-bit presence flag that its setter sets. The
// filling service calls the setters before the record is handed out; from
// then on nothing changes and the getters only read.
#pragma once

#include <cstdint>

#include "appdetail/interfaces.h"
#include "core/eight_bytes.h"
#include "core/memory.h"
#include "core/service_context_base.h"

namespace appdetail {

class ApplicationDetailRecord final : public IApplicationDetail, public ServiceContextBase {
public:
    ApplicationDetailRecord() noexcept = default;

    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG APPDETAIL_CALL AddRef() noexcept override { return CoreAddRef(); }
    ULONG APPDETAIL_CALL Release() noexcept override { return CoreRelease(); }

    HRESULT APPDETAIL_CALL GetApplicationID(int32_t* id) noexcept override;
    HRESULT APPDETAIL_CALL GetName(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetCompany(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetVersion(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetIconURL(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetReleaseDate(double* date) noexcept override;
    HRESULT APPDETAIL_CALL GetOrderIndex(int32_t* index) noexcept override;
    HRESULT APPDETAIL_CALL GetDescription(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetPriceUnit(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetPrice(double* price) noexcept override;
    HRESULT APPDETAIL_CALL GetDetailURL(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetPackages(IRecordCollection** packages) noexcept override;

    // Setters, for the filling service. Each stores its value and sets its
    // flag, replacing an earlier value. A text setter keeps its own copy of
    // the text up to its terminator; when that copy cannot be allocated, or
    // the text is null, the value is left absent.
    void SetApplicationID(int32_t id) noexcept;
    void SetName(const wchar16* text) noexcept;
    void SetCompany(const wchar16* text) noexcept;
    void SetVersion(const wchar16* text) noexcept;
    void SetIconURL(const wchar16* text) noexcept;
    void SetReleaseDate(const EightBytes& date) noexcept;
    void SetOrderIndex(int32_t index) noexcept;
    void SetDescription(const wchar16* text) noexcept;
    void SetPriceUnit(const wchar16* text) noexcept;
    void SetPrice(const EightBytes& price) noexcept;
    void SetDetailURL(const wchar16* text) noexcept;
    // The text setters again, for a text read for the record (no zero unit
    // in it): the record takes it over instead of copying it.
    void SetName(WideString&& text) noexcept;
    void SetCompany(WideString&& text) noexcept;
    void SetVersion(WideString&& text) noexcept;
    void SetIconURL(WideString&& text) noexcept;
    void SetDescription(WideString&& text) noexcept;
    void SetPriceUnit(WideString&& text) noexcept;
    void SetDetailURL(WideString&& text) noexcept;

    // The stored ID whether or not its flag is set (0 when never set).
    int32_t storedApplicationId() const noexcept { return applicationId_; }
    // The database the record holds (no reference added), or null.
    IHostDatabase* heldDatabase() const noexcept { return database(); }

private:
    // Gives the database back before the texts go; ServiceContextBase then
    // finds none left to release.
    ~ApplicationDetailRecord() override;

    // Values, in the order of the interface's getters.
    int32_t applicationId_ = 0;
    WideString name_;
    WideString company_;
    WideString version_;
    WideString iconUrl_;
    EightBytes releaseDate_;
    int32_t orderIndex_ = 0;
    WideString description_;
    WideString priceUnit_;
    EightBytes price_;
    WideString detailUrl_;

    // Presence flags, in the same order: 0 never set, 1 set.
    uint32_t hasApplicationId_ = 0;
    uint32_t hasName_ = 0;
    uint32_t hasCompany_ = 0;
    uint32_t hasVersion_ = 0;
    uint32_t hasIconUrl_ = 0;
    uint32_t hasReleaseDate_ = 0;
    uint32_t hasOrderIndex_ = 0;
    uint32_t hasDescription_ = 0;
    uint32_t hasPriceUnit_ = 0;
    uint32_t hasPrice_ = 0;
    uint32_t hasDetailUrl_ = 0;
};

}  // namespace appdetail
