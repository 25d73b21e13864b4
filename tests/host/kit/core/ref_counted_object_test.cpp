// The kit's object base: one count from birth to the last Release, which
// destroys the object, and QueryInterface answered from the class's table.
#include "appdetail/hostkit/ref_counted_object.h"

#include <gtest/gtest.h>

#include "appdetail/interface_ids.h"
#include "appdetail/interfaces.h"
#include "support/expect_ref.h"

namespace {

using appdetail::AnswerFromTable;
using appdetail::InterfaceEntry;
using appdetail::PartOf;
using appdetail::hostkit::RefCountedObject;

// A package that tells when it is destroyed.
class Package final : public RefCountedObject<Package, IInstallPackage> {
public:
    static Package* Create(bool* destroyed) { return new Package(destroyed); }

    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override {
        return AnswerFromTable(this, kInterfaces, iid, out);
    }
    HRESULT APPDETAIL_CALL GetLanguage(wchar16*, uint32_t, uint32_t*) noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetSize(int64_t*) noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetInstallMethod(uint8_t*) noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetPackageURL(wchar16*, uint32_t, uint32_t*) noexcept override { return E_NOTIMPL; }

private:
    friend RefCountedObject;
    static constexpr InterfaceEntry<Package> kInterfaces[] = {
        {&IID_IUnknown, &PartOf<Package, IUnknown>},
        {&IID_IInstallPackage, &PartOf<Package, IInstallPackage>},
    };

    explicit Package(bool* destroyed) : destroyed_(destroyed) {}
    ~Package() { *destroyed_ = true; }

    bool* destroyed_;
};

static_assert(appdetail::hostkit::kHeapOnly<Package>, "ended by Release alone");

TEST(RefCountedObject, CountsFromOneAndTheLastReleaseDestroys) {
    bool destroyed = false;
    Package* package = Package::Create(&destroyed);
    EXPECT_REF(package, 1u) << "the creator's";
    EXPECT_EQ(package->AddRef(), 2u);
    EXPECT_EQ(package->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(package->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(RefCountedObject, QueryInterfaceAnswersEachRowOfItsTableWithOneReference) {
    bool destroyed = false;
    Package* package = Package::Create(&destroyed);
    for (const IID* iid : {&IID_IUnknown, &IID_IInstallPackage}) {
        void* out = nullptr;
        ASSERT_EQ(package->QueryInterface(*iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<IInstallPackage*>(package)) << "one object, one pointer";
        EXPECT_REF(package, 2u);
        static_cast<IUnknown*>(out)->Release();
    }
    package->Release();
    EXPECT_TRUE(destroyed);
}

TEST(RefCountedObject, AFailedQueryWritesNothingAndAddsNoReference) {
    bool destroyed = false;
    Package* package = Package::Create(&destroyed);
    void* const sentinel = reinterpret_cast<void*>(0xdeadbeef);
    void* out = sentinel;
    EXPECT_EQ(package->QueryInterface(IID_IInstallPackageEx, &out), E_NOINTERFACE);
    EXPECT_EQ(out, sentinel) << "left as it was";
    EXPECT_EQ(package->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_REF(package, 1u);
    package->Release();
}

}  // namespace
