// A collection item for tests of RecordCollection: an IInstallPackage that
// counts its references and logs each Release by its label. It lives on the
// test's stack and is never deleted; its getters must not be called. With
// ThrowOnQuery(), its QueryInterface throws before writing anything: the
// fault a collection's boundary must stop.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "appdetail/interfaces.h"

namespace testing_support {

class FakeItem final : public IInstallPackage {
public:
    FakeItem(std::string label, std::vector<std::string>* releases) : label_(std::move(label)), releases_(releases) {}

    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) override;
    ULONG APPDETAIL_CALL AddRef() override;
    ULONG APPDETAIL_CALL Release() override;
    HRESULT APPDETAIL_CALL GetLanguage(wchar16*, uint32_t, uint32_t*) override { return Unexpected("GetLanguage"); }
    HRESULT APPDETAIL_CALL GetSize(int64_t*) override { return Unexpected("GetSize"); }
    HRESULT APPDETAIL_CALL GetInstallMethod(uint8_t*) override { return Unexpected("GetInstallMethod"); }
    HRESULT APPDETAIL_CALL GetPackageURL(wchar16*, uint32_t, uint32_t*) override { return Unexpected("GetPackageURL"); }

    // Starts at 1, the test's own reference.
    int refs() const { return refs_; }
    int addRefs() const { return addRefs_; }
    void ThrowOnQuery(bool on = true) { throwOnQuery_ = on; }

private:
    HRESULT Unexpected(const char* what);

    std::string label_;
    std::vector<std::string>* releases_;
    int refs_ = 1;
    int addRefs_ = 0;
    bool throwOnQuery_ = false;
};

}  // namespace testing_support
