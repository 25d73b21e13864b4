// ApplicationDetailRecord: one application's details as the host reads them
// through IApplicationDetail. Bases: IApplicationDetail (primary), then
// ServiceContextBase, of whose settings the record uses only the database
// (set by the filling service through the record's IServiceContext part,
// used by the package query). The host cannot reach IServiceContext: the
// record answers IApplicationDetail and IUnknown only.
//
// Eleven values, each with a 32-bit presence flag that its setter sets. The
// seven texts live in one block (core/text_block.h), one slot each. The
// filling service calls the setters before the record is handed out; from
// then on nothing changes and the getters only read.
#pragma once

#include <cstdint>

#include "appdetail/interfaces.h"
#include "core/eight_bytes.h"
#include "core/memory.h"
#include "core/service_context_base.h"
#include "core/text_block.h"

namespace appdetail {

// The record's text slots.
enum ApplicationText : size_t {
    kNameText,
    kCompanyText,
    kVersionText,
    kIconUrlText,
    kDescriptionText,
    kPriceUnitText,
    kDetailUrlText,
    kApplicationTextCount,
};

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
    // the text up to its terminator (in a new block for all the texts); when
    // that block cannot be allocated, or the text is null, the value is left
    // absent.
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
    // Every text at once, from the texts collected for the record (slots as
    // in ApplicationText), in one allocation: the present ones become the
    // record's texts, the others absent. When that allocation fails, every
    // text is left absent.
    void SetTexts(const TextBlockBuilder& texts) noexcept;

private:
    // Gives the database back before the texts go; ServiceContextBase then
    // finds none left to release.
    ~ApplicationDetailRecord() override;

    // The flag of each text slot.
    uint32_t& TextFlag(size_t slot) noexcept;
    void StoreSlot(size_t slot, const wchar16* text) noexcept;
    HRESULT GetSlot(size_t slot, wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept;

    // Values, in the order of the interface's getters; the texts in `texts_`.
    int32_t applicationId_ = 0;
    EightBytes releaseDate_;
    int32_t orderIndex_ = 0;
    EightBytes price_;
    TextBlock texts_;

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

    // The text flags, in slot order.
    static constexpr uint32_t ApplicationDetailRecord::*kTextFlags[kApplicationTextCount] = {
        &ApplicationDetailRecord::hasName_,        &ApplicationDetailRecord::hasCompany_,
        &ApplicationDetailRecord::hasVersion_,     &ApplicationDetailRecord::hasIconUrl_,
        &ApplicationDetailRecord::hasDescription_, &ApplicationDetailRecord::hasPriceUnit_,
        &ApplicationDetailRecord::hasDetailUrl_,
    };
};

}  // namespace appdetail
