// RecordCollection<Item>: the fixed, ordered list of records a host walks
// through IRecordCollection. Bases: IRecordCollection (primary), then
// RefCountedCore. One template serves both kinds; they differ only in the
// item interface they hold (IApplicationDetail or IInstallPackage).
//
// Invariants: every stored item carries exactly one reference, the
// collection's own, taken by Append; no item is null; the cursor is never
// beyond the item count. The maker appends before anyone else sees the
// collection; after the hand-back only the cursor moves.
#pragma once

#include <cstdint>

#include "appdetail/interfaces.h"
#include "appdetail/ref_ptr.h"
#include "core/guarded_call.h"
#include "core/memory.h"
#include "core/query_interface.h"
#include "core/ref_counted_core.h"

namespace appdetail {

template <class Item>
class RecordCollection final : public IRecordCollection, public RefCountedCore {
public:
    RecordCollection() noexcept = default;

    // IRecordCollection, then IUnknown; both answer the primary part.
    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override {
        using Self = RecordCollection<Item>;
        static constexpr InterfaceEntry<Self> kInterfaces[] = {
            {&IID_IRecordCollection, &PartOf<Self, IRecordCollection>},
            {&IID_IUnknown, &PartOf<Self, IRecordCollection>},
        };
        return QueryInterfaceFromTable(this, kInterfaces, iid, out);
    }
    ULONG APPDETAIL_CALL AddRef() noexcept override { return CoreAddRef(); }
    ULONG APPDETAIL_CALL Release() noexcept override { return CoreRelease(); }

    // The three methods' boundary answers E_FAIL. The cursor moves only once
    // an item has been handed out.
    HRESULT APPDETAIL_CALL GetCount(uint32_t* count) noexcept override {
        return GuardedCall(E_FAIL, [&] {
            if (count == nullptr) return E_POINTER;
            *count = size();
            return S_OK;
        });
    }

    // Rewinds: item 0, cursor on item 1.
    HRESULT APPDETAIL_CALL First(IUnknown** item) noexcept override {
        return GuardedCall(E_FAIL, [&] {
            if (item == nullptr) return E_POINTER;
            if (items_.empty()) return HandOutNothing(item);
            HandOut(0, item);
            cursor_ = 1;
            return S_OK;
        });
    }

    HRESULT APPDETAIL_CALL Next(IUnknown** item) noexcept override {
        return GuardedCall(E_FAIL, [&] {
            if (item == nullptr) return E_POINTER;
            if (cursor_ >= size()) return HandOutNothing(item);
            HandOut(cursor_, item);
            ++cursor_;
            return S_OK;
        });
    }

    // Room for `count` items in all, so that Appends up to that many cannot
    // fail for lack of memory. Throws std::bad_alloc (or std::length_error)
    // when the room cannot be had; the items stay as they were.
    void Reserve(uint32_t count) { items_.reserve(count); }

    // Adds one reference to `item` and puts it at the end. False when the
    // storage cannot grow (or the item is null): nothing is added and no
    // reference is taken, so the caller only gives back its own.
    bool Append(Item* item) noexcept {
        if (item == nullptr || items_.size() >= UINT32_MAX) return false;
        try {
            items_.emplace_back();  // grows first, so a failure leaves the item untouched
        } catch (...) {             // no memory (or no room left) for one more
            return false;
        }
        items_.back() = RefPtr<Item>::copy(item);
        return true;
    }

    // The item count; GetCount answers it in 32 bits, which Append keeps.
    uint32_t size() const noexcept { return static_cast<uint32_t>(items_.size()); }

private:
    // Gives back every item's reference once, from the first to the last;
    // the storage is freed after.
    ~RecordCollection() override {
        for (RefPtr<Item>& item : items_) item.reset();
    }

    // Hands out the item at `index` as the item's own answer for IUnknown
    // (its primary pointer), with the one reference that answer adds, the
    // caller's. The query's result is not passed on. Not noexcept: the item
    // is reached through its interface, and the boundary is the caller's.
    void HandOut(uint32_t index, IUnknown** item) {
        items_[index]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(item));
    }
    static HRESULT HandOutNothing(IUnknown** item) noexcept {
        *item = nullptr;
        return S_FALSE;
    }

    Vector<RefPtr<Item>> items_;
    uint32_t cursor_ = 0;  // index of the item the next Next hands out
};

using ApplicationDetailCollection = RecordCollection<IApplicationDetail>;
using InstallPackageCollection = RecordCollection<IInstallPackage>;

// Hands a freshly filled collection to a caller: asks it for
// IRecordCollection into a local pointer, stores that at *out if the query
// gave one, then gives back the maker's creation reference, so the caller
// holds the only reference. Answers the query's result. With a null `out`
// nothing is stored and both references go (the collection is destroyed):
// E_POINTER.
template <class Item>
HRESULT HandCollectionToCaller(RecordCollection<Item>* collection, IRecordCollection** out) noexcept {
    RefPtr<IRecordCollection> handed;
    HRESULT result = collection->QueryInterface(IID_IRecordCollection, handed.put_void());
    if (out == nullptr) {
        result = E_POINTER;
    } else if (handed) {
        *out = handed.detach();
    }
    collection->Release();  // the creation reference
    return result;
}

}  // namespace appdetail
