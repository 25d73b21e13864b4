// A record's texts in one allocation, and the builder that collects the texts
// of one record before that allocation is made.
//
// Block layout: the slot count, then count + 1 offsets (in units, the last
// one the end), then the units, each text followed by a zero unit. A slot
// with no text holds the empty text; whether a text is present is the
// record's to say.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appdetail/base_types.h"
#include "core/text_staging.h"

namespace appdetail {

// Units and length, the terminator not counted. The units are followed by a
// zero unit when they come from a TextBlock.
struct TextView {
    const wchar16* units;
    uint32_t length;
};

class TextBlock {
public:
    TextBlock() noexcept = default;
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // The slot's text; the empty text when there is no block or no such slot.
    TextView Text(size_t slot) const noexcept;

    // Replaces the block by one holding `texts[0..count)`, in one allocation.
    // False, with the block as it was, when that allocation cannot be had or
    // the texts are too long together for 32-bit offsets.
    bool Assign(const TextView* texts, size_t count) noexcept;
    // Replaces one slot's text (the block keeps `count` slots); false, with
    // the block as it was, as for Assign.
    bool Replace(size_t count, size_t slot, TextView text) noexcept;

private:
    friend class TextBlockBuilder;
    // Assign over the texts viewOf(0) to viewOf(count - 1): the builder's
    // staged texts, with no array of views between.
    template <class ViewOf>
    bool AssignEach(size_t count, ViewOf viewOf) noexcept;

    uint32_t* header_ = nullptr;  // count, offsets; the units follow
};

// Collects the texts of one record, each read onto the end of a staging area
// that the builder keeps from one record to the next, then makes the
// record's block in one allocation.
class TextBlockBuilder {
public:
    static constexpr size_t kMaxSlots = 8;

    // `count` slots, at most kMaxSlots.
    explicit TextBlockBuilder(size_t count) noexcept;

    // Starts a record: no text present, the staging area emptied (its room stays).
    void Clear() noexcept;
    // Runs `read` on the staging area: when it answers true, what it added is
    // the slot's text, present; otherwise the slot is left absent. Answers
    // what `read` answered. `read` adds to the end and never throws.
    template <class Read>
    bool Put(size_t slot, Read read) noexcept {
        const size_t start = staging_.size();
        const bool present = read(staging_);
        Mark(slot, start, present);
        return present;
    }
    bool Has(size_t slot) const noexcept { return slot < count_ && present_[slot]; }

    // The record's block: every present text, in one allocation. False, with
    // the block as it was, when that allocation cannot be had.
    bool Build(TextBlock& block) const noexcept;

private:
    void Mark(size_t slot, size_t start, bool present) noexcept;

    TextStaging staging_;
    size_t count_;
    size_t start_[kMaxSlots] = {};
    size_t length_[kMaxSlots] = {};
    bool present_[kMaxSlots] = {};
};

}  // namespace appdetail
