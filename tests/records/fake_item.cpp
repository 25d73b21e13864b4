#include "fake_item.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace testing_support {

HRESULT APPDETAIL_CALL FakeItem::QueryInterface(REFIID iid, void** out) {
    if (throwOnQuery_) throw std::runtime_error("item " + label_ + " throws");
    if (out == nullptr) return E_POINTER;
    if (!appdetail::SameGuid(iid, IID_IInstallPackage) && !appdetail::SameGuid(iid, IID_IUnknown)) {
        return E_NOINTERFACE;
    }
    *out = static_cast<IInstallPackage*>(this);
    AddRef();
    return S_OK;
}

HRESULT FakeItem::Unexpected(const char* what) {
    ADD_FAILURE() << "the collection called " << what << " on item " << label_;
    return E_NOTIMPL;
}

}  // namespace testing_support
