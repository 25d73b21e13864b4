#include "core/text_block.h"

#include <cassert>
#include <cstring>

#include "core/memory.h"

namespace appdetail {
namespace {

constexpr wchar16 kEmpty[1] = {0};

// Header words ahead of the units: the count and count + 1 offsets.
size_t HeaderWords(size_t count) noexcept {
    return count + 2;
}

}  // namespace

TextBlock::~TextBlock() {
    FreeBytes(header_);
}

TextView TextBlock::Text(size_t slot) const noexcept {
    if (header_ == nullptr || slot >= header_[0]) return TextView{kEmpty, 0};
    const uint32_t* offsets = header_ + 1;
    const auto* units = reinterpret_cast<const wchar16*>(header_ + HeaderWords(header_[0]));
    return TextView{units + offsets[slot], offsets[slot + 1] - offsets[slot] - 1};
}

bool TextBlock::Assign(const TextView* texts, size_t count) noexcept {
    return AssignEach(count, [texts](size_t i) { return texts[i]; });
}

// Assign over the texts viewOf(0) to viewOf(count - 1), each asked for twice.
template <class ViewOf>
bool TextBlock::AssignEach(size_t count, ViewOf viewOf) noexcept {
    static_assert(alignof(uint32_t) >= alignof(wchar16), "the units follow the header unpadded");
    // The units with a terminator each must fit 32-bit offsets; summed in
    // 64 bits, where a 32-bit length cannot wrap a total of at most 2^32.
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        total += uint64_t{viewOf(i).length} + 1;
        if (total > UINT32_MAX) return false;
    }
    const size_t units = static_cast<size_t>(total);
    const size_t headerBytes = HeaderWords(count) * sizeof(uint32_t);
    if (units > (static_cast<size_t>(-1) - headerBytes) / sizeof(wchar16)) return false;
    auto* header = static_cast<uint32_t*>(AllocateBytes(headerBytes + units * sizeof(wchar16)));
    if (header == nullptr) return false;

    header[0] = static_cast<uint32_t>(count);
    auto* out = reinterpret_cast<wchar16*>(header + HeaderWords(count));
    uint32_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
        header[1 + i] = offset;
        const TextView text = viewOf(i);
        if (text.length != 0) std::memcpy(out + offset, text.units, text.length * sizeof(wchar16));
        offset += text.length;
        out[offset++] = 0;
    }
    header[1 + count] = offset;
    FreeBytes(header_);  // the views may point into the old block: it goes last
    header_ = header;
    return true;
}

bool TextBlock::Replace(size_t count, size_t slot, TextView text) noexcept {
    assert(count <= TextBlockBuilder::kMaxSlots && slot < count);
    TextView texts[TextBlockBuilder::kMaxSlots];
    for (size_t i = 0; i < count; ++i) texts[i] = i == slot ? text : Text(i);
    return Assign(texts, count);
}

TextBlockBuilder::TextBlockBuilder(size_t count) noexcept : count_(count) {
    assert(count <= kMaxSlots);
}

void TextBlockBuilder::Clear() noexcept {
    staging_.Shrink(0);
    for (bool& present : present_) present = false;
}

void TextBlockBuilder::Mark(size_t slot, size_t start, bool present) noexcept {
    assert(slot < count_);
    start_[slot] = start;
    length_[slot] = present ? staging_.size() - start : 0;
    present_[slot] = present;
    if (!present) staging_.Shrink(start);  // a failed read adds nothing; this keeps it so
}

bool TextBlockBuilder::Build(TextBlock& block) const noexcept {
    // A read leaves its text as the staged units from its start on: no zero
    // unit among them, a length below 2^31 units.
    return block.AssignEach(count_, [this](size_t i) {
        return present_[i] ? TextView{staging_.data() + start_[i], static_cast<uint32_t>(length_[i])}
                           : TextView{kEmpty, 0};
    });
}

}  // namespace appdetail
