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
#include "support/counted_double.h"

namespace testing_support {

class FakeItem final : public CountedDouble<IInstallPackage> {
public:
    FakeItem(std::string label, std::vector<std::string>* releases)
        : CountedDouble("item " + label), label_(std::move(label)) {
        SetReleaseLog(releases, label_);
    }

    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) override;
    HRESULT APPDETAIL_CALL GetLanguage(wchar16*, uint32_t, uint32_t*) override { return Unexpected("GetLanguage"); }
    HRESULT APPDETAIL_CALL GetSize(int64_t*) override { return Unexpected("GetSize"); }
    HRESULT APPDETAIL_CALL GetInstallMethod(uint8_t*) override { return Unexpected("GetInstallMethod"); }
    HRESULT APPDETAIL_CALL GetPackageURL(wchar16*, uint32_t, uint32_t*) override { return Unexpected("GetPackageURL"); }

    void ThrowOnQuery(bool on = true) { throwOnQuery_ = on; }

private:
    HRESULT Unexpected(const char* what);

    std::string label_;
    bool throwOnQuery_ = false;
};

}  // namespace testing_support
