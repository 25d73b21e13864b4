#include "records/install_package_record.h"

#include "core/guarded_call.h"
#include "core/query_interface.h"
#include "records/number_getter.h"
#include "records/text_getter.h"

namespace appdetail {

HRESULT APPDETAIL_CALL InstallPackageRecord::QueryInterface(REFIID iid, void** out) noexcept {
    using Self = InstallPackageRecord;
    // IUnknown maps to the same base as IInstallPackage, so callers comparing IUnknown pointers
    // see one object whichever interface they asked through.
    static constexpr InterfaceEntry<Self> kInterfaces[] = {
        {&IID_IInstallPackage, &PartOf<Self, IInstallPackage>},
        {&IID_IInstallPackageEx, &PartOf<Self, IInstallPackageEx>},
        {&IID_IUnknown, &PartOf<Self, IInstallPackage>},
    };
    return QueryInterfaceFromTable(this, kInterfaces, iid, out);
}

// Every getter's boundary answers E_FAIL, the answer for an absent value.
HRESULT APPDETAIL_CALL InstallPackageRecord::GetLanguage(wchar16* buffer, uint32_t capacity,
                                                         uint32_t* length) noexcept {
    return GetSlot(kLanguageText, buffer, capacity, length);
}

// A stored size of 0 still answers S_OK, since only the flag decides.
HRESULT APPDETAIL_CALL InstallPackageRecord::GetSize(int64_t* size) noexcept {
    return GuardedCall(E_FAIL, [&] { return GetEightBytes(hasSize_ != 0, size_, size); });
}

HRESULT APPDETAIL_CALL InstallPackageRecord::GetInstallMethod(uint8_t* method) noexcept {
    // Exactly one byte.
    return GuardedCall(E_FAIL, [&] { return GetNumber(hasInstallMethod_ != 0, installMethod_, method); });
}

HRESULT APPDETAIL_CALL InstallPackageRecord::GetPackageURL(wchar16* buffer, uint32_t capacity,
                                                           uint32_t* length) noexcept {
    return GetSlot(kPackageUrlText, buffer, capacity, length);
}

HRESULT APPDETAIL_CALL InstallPackageRecord::GetInstallSize(int64_t* size) noexcept {
    return GuardedCall(E_FAIL, [&] { return GetEightBytes(hasInstallSize_ != 0, installSize_, size); });
}

HRESULT APPDETAIL_CALL InstallPackageRecord::GetConfigString(wchar16* buffer, uint32_t capacity,
                                                             uint32_t* length) noexcept {
    return GetSlot(kConfigStringText, buffer, capacity, length);
}

void InstallPackageRecord::SetLanguage(const wchar16* text) noexcept {
    // StoreText clears the flag first, so a null text also drops an earlier language.
    StoreText(texts_, kPackageTextCount, kLanguageText, TextFlag(kLanguageText), text);
}

void InstallPackageRecord::SetSize(const EightBytes& size) noexcept {
    size_ = size;
    hasSize_ = 1;
}

void InstallPackageRecord::SetInstallMethod(int32_t method) noexcept {
    // Going through uint32_t gives negative input a defined result: 257 is stored as 1, -1 as 255.
    installMethod_ = static_cast<uint8_t>(static_cast<uint32_t>(method) & 0xFFu);
    hasInstallMethod_ = 1;
}

void InstallPackageRecord::SetPackageURL(const wchar16* text) noexcept {
    StoreText(texts_, kPackageTextCount, kPackageUrlText, TextFlag(kPackageUrlText), text);
}

void InstallPackageRecord::SetInstallSize(const EightBytes& size) noexcept {
    installSize_ = size;
    hasInstallSize_ = 1;
}

void InstallPackageRecord::SetConfigString(const wchar16* text) noexcept {
    StoreText(texts_, kPackageTextCount, kConfigStringText, TextFlag(kConfigStringText), text);
}

void InstallPackageRecord::SetTexts(const TextBlockBuilder& texts) noexcept {
    // Rewrites all three text flags, so a text set earlier but missing from `texts` becomes
    // absent.
    TakeTexts(*this, texts_, kTextFlags, texts);
}

uint32_t& InstallPackageRecord::TextFlag(size_t slot) noexcept {
    // `slot` is not checked and must be below kPackageTextCount; slot 1 gives hasPackageUrl_.
    return this->*kTextFlags[slot];
}

HRESULT InstallPackageRecord::GetSlot(size_t slot, wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept {
    return GuardedCall(E_FAIL,
                       [&] { return GetText(TextFlag(slot) != 0, texts_.Text(slot), buffer, capacity, length); });
}

}  // namespace appdetail
