#include "records/application_detail_record.h"

#include "core/guarded_call.h"
#include "core/query_interface.h"
#include "records/number_getter.h"
#include "records/package_query.h"
#include "records/text_getter.h"

namespace appdetail {

ApplicationDetailRecord::~ApplicationDetailRecord() {
    ServiceContextBase::SetDatabase(nullptr);  // the database's one Release
}

// IApplicationDetail, then IUnknown; never IServiceContext.
HRESULT APPDETAIL_CALL ApplicationDetailRecord::QueryInterface(REFIID iid, void** out) noexcept {
    using Self = ApplicationDetailRecord;
    // Both entries lead to the IApplicationDetail base, so either ID yields the same address; COM
    // requires IUnknown to be one fixed pointer per object.
    static constexpr InterfaceEntry<Self> kInterfaces[] = {
        {&IID_IApplicationDetail, &PartOf<Self, IApplicationDetail>},
        {&IID_IUnknown, &PartOf<Self, IApplicationDetail>},
    };
    return QueryInterfaceFromTable(this, kInterfaces, iid, out);
}

// Every getter's boundary answers E_FAIL, the answer for an absent value.
HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetApplicationID(int32_t* id) noexcept {
    // The flag decides presence, not the value: an ID set to 0 is present, while the field's
    // initial 0 is not.
    return GuardedCall(E_FAIL, [&] { return GetNumber(hasApplicationId_ != 0, applicationId_, id); });
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetName(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept {
    return GetSlot(kNameText, buffer, capacity, length);
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetCompany(wchar16* buffer, uint32_t capacity,
                                                           uint32_t* length) noexcept {
    return GetSlot(kCompanyText, buffer, capacity, length);
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetVersion(wchar16* buffer, uint32_t capacity,
                                                           uint32_t* length) noexcept {
    return GetSlot(kVersionText, buffer, capacity, length);
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetIconURL(wchar16* buffer, uint32_t capacity,
                                                           uint32_t* length) noexcept {
    return GetSlot(kIconUrlText, buffer, capacity, length);
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetReleaseDate(double* date) noexcept {
    return GuardedCall(E_FAIL, [&] { return GetEightBytes(hasReleaseDate_ != 0, releaseDate_, date); });
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetOrderIndex(int32_t* index) noexcept {
    return GuardedCall(E_FAIL, [&] { return GetNumber(hasOrderIndex_ != 0, orderIndex_, index); });
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetDescription(wchar16* buffer, uint32_t capacity,
                                                               uint32_t* length) noexcept {
    return GetSlot(kDescriptionText, buffer, capacity, length);
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetPriceUnit(wchar16* buffer, uint32_t capacity,
                                                             uint32_t* length) noexcept {
    return GetSlot(kPriceUnitText, buffer, capacity, length);
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetPrice(double* price) noexcept {
    return GuardedCall(E_FAIL, [&] { return GetEightBytes(hasPrice_ != 0, price_, price); });
}

HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetDetailURL(wchar16* buffer, uint32_t capacity,
                                                             uint32_t* length) noexcept {
    return GetSlot(kDetailUrlText, buffer, capacity, length);
}

// Reads the package table afresh on every call, through the held database,
// for the stored application ID (0 when it was never set).
HRESULT APPDETAIL_CALL ApplicationDetailRecord::GetPackages(IRecordCollection** packages) noexcept {
    return GuardedCall(E_FAIL, [&] {
        // Tested ahead of the database, so a null pointer answers E_POINTER even on a record that
        // has no database.
        if (packages == nullptr) return E_POINTER;
        // No further reference is taken here: the record's own, given back in the destructor,
        // covers the call as long as the caller keeps the record alive.
        IHostDatabase* const held = database();
        if (held == nullptr) return E_FAIL;
        return QueryPackages(held, applicationId_, packages);
    });
}

// Value and flag are two plain writes without a lock, so the setters must be finished before
// another thread can call a getter.
void ApplicationDetailRecord::SetApplicationID(int32_t id) noexcept {
    applicationId_ = id;
    hasApplicationId_ = 1;
}

// Each single text setter builds a new block, so filling all seven one by one takes up to seven
// allocations where SetTexts takes one.
void ApplicationDetailRecord::SetName(const wchar16* text) noexcept {
    StoreSlot(kNameText, text);
}

void ApplicationDetailRecord::SetCompany(const wchar16* text) noexcept {
    StoreSlot(kCompanyText, text);
}

void ApplicationDetailRecord::SetVersion(const wchar16* text) noexcept {
    StoreSlot(kVersionText, text);
}

void ApplicationDetailRecord::SetIconURL(const wchar16* text) noexcept {
    StoreSlot(kIconUrlText, text);
}

void ApplicationDetailRecord::SetReleaseDate(const EightBytes& date) noexcept {
    releaseDate_ = date;  // a byte array: copied as bytes
    hasReleaseDate_ = 1;
}

void ApplicationDetailRecord::SetOrderIndex(int32_t index) noexcept {
    orderIndex_ = index;
    hasOrderIndex_ = 1;
}

void ApplicationDetailRecord::SetDescription(const wchar16* text) noexcept {
    StoreSlot(kDescriptionText, text);
}

void ApplicationDetailRecord::SetPriceUnit(const wchar16* text) noexcept {
    StoreSlot(kPriceUnitText, text);
}

// No byte pattern stands for a missing price; a price of zero is told from an absent one by
// hasPrice_ alone.
void ApplicationDetailRecord::SetPrice(const EightBytes& price) noexcept {
    price_ = price;
    hasPrice_ = 1;
}

void ApplicationDetailRecord::SetDetailURL(const wchar16* text) noexcept {
    StoreSlot(kDetailUrlText, text);
}

// The record passes itself because kTextFlags holds member pointers, which need an object to reach
// a flag. This replaces rather than merges: a name set earlier through SetName is gone if the
// builder has none.
void ApplicationDetailRecord::SetTexts(const TextBlockBuilder& texts) noexcept {
    TakeTexts(*this, texts_, kTextFlags, texts);
}

// Slot order is not flag order: slot 4, kDescriptionText, leads to hasDescription_, the eighth
// flag declared. The slot is not range-checked and must be below kApplicationTextCount. A new slot
// needs its entry in kTextFlags at the same position.
uint32_t& ApplicationDetailRecord::TextFlag(size_t slot) noexcept {
    return this->*kTextFlags[slot];
}

// The flag is left to StoreText instead of being set here, since a null text or a failed
// allocation has to end with the value absent.
void ApplicationDetailRecord::StoreSlot(size_t slot, const wchar16* text) noexcept {
    StoreText(texts_, kApplicationTextCount, slot, TextFlag(slot), text);
}

HRESULT ApplicationDetailRecord::GetSlot(size_t slot, wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept {
    return GuardedCall(E_FAIL,
                       [&] { return GetText(TextFlag(slot) != 0, texts_.Text(slot), buffer, capacity, length); });
}

}  // namespace appdetail
