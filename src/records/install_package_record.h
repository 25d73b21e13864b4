// InstallPackageRecord: one install package of an application. Bases:
// IInstallPackage (primary), IInstallPackageEx, RefCountedCore. Holds no host
// object. Made and filled by the package query before anything else sees it;
// its values never change afterwards. Its three texts live in one block
// (core/text_block.h), one slot each.
#pragma once

#include <cstdint>

#include "appdetail/interfaces.h"
#include "core/eight_bytes.h"
#include "core/memory.h"
#include "core/ref_counted_core.h"
#include "core/text_block.h"

namespace appdetail {

// The record's text slots.
enum PackageText : size_t {
    kLanguageText,
    kPackageUrlText,
    kConfigStringText,
    kPackageTextCount,
};

class InstallPackageRecord final : public IInstallPackage, public IInstallPackageEx, public RefCountedCore {
public:
    InstallPackageRecord() noexcept = default;

    // IInstallPackage, then IInstallPackageEx, then IUnknown, from either part.
    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG APPDETAIL_CALL AddRef() noexcept override { return CoreAddRef(); }
    ULONG APPDETAIL_CALL Release() noexcept override { return CoreRelease(); }

    HRESULT APPDETAIL_CALL GetLanguage(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetSize(int64_t* size) noexcept override;
    HRESULT APPDETAIL_CALL GetInstallMethod(uint8_t* method) noexcept override;
    HRESULT APPDETAIL_CALL GetPackageURL(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;
    HRESULT APPDETAIL_CALL GetInstallSize(int64_t* size) noexcept override;
    HRESULT APPDETAIL_CALL GetConfigString(wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept override;

    // Each sets the value's presence flag and stores the value. A text that
    // cannot be copied for lack of memory (a new block for all the texts)
    // leaves the value absent.
    void SetLanguage(const wchar16* text) noexcept;
    void SetSize(const EightBytes& size) noexcept;
    void SetInstallMethod(int32_t method) noexcept;  // keeps the low 8 bits
    void SetPackageURL(const wchar16* text) noexcept;
    void SetInstallSize(const EightBytes& size) noexcept;
    void SetConfigString(const wchar16* text) noexcept;
    // Every text at once, from the texts collected for the record (slots as
    // in PackageText), in one allocation: the present ones become the
    // record's texts, the others absent. When that allocation fails, every
    // text is left absent.
    void SetTexts(const TextBlockBuilder& texts) noexcept;

private:
    ~InstallPackageRecord() override = default;

    // The flag of each text slot.
    uint32_t& TextFlag(size_t slot) noexcept;
    HRESULT GetSlot(size_t slot, wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept;

    EightBytes size_;
    uint8_t installMethod_ = 0;
    EightBytes installSize_;
    TextBlock texts_;  // Language, PackageURL, ConfigString

    uint32_t hasLanguage_ = 0;
    uint32_t hasSize_ = 0;
    uint32_t hasInstallMethod_ = 0;
    uint32_t hasPackageUrl_ = 0;
    uint32_t hasInstallSize_ = 0;
    uint32_t hasConfigString_ = 0;

    // The text flags, in slot order.
    static constexpr uint32_t InstallPackageRecord::*kTextFlags[kPackageTextCount] = {
        &InstallPackageRecord::hasLanguage_,
        &InstallPackageRecord::hasPackageUrl_,
        &InstallPackageRecord::hasConfigString_,
    };
};

}  // namespace appdetail
