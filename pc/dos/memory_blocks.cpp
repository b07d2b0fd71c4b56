/*
 * Hands out, resizes and takes back DOS memory blocks. Only the blocks are recorded; free space is
 * worked out by room_after as the distance from one block's end to the next one's start, or to the
 * top. That needs blocks_ to stay sorted, with the program's own block, which free() refuses, at
 * the front. allocate() and resize() both hold the allocated blocks within the budget.
 */
#include "pc/dos/memory_blocks.h"
#include <algorithm>

namespace pc {

MemoryBlocks::MemoryBlocks(uint16_t program_segment, uint16_t program_paragraphs, uint16_t top_segment,
                           uint32_t budget)
    : top_(top_segment), budget_(budget) {
    blocks_.push_back({program_segment, program_paragraphs, true});
}

uint32_t MemoryBlocks::allocated() const {
    uint32_t sum = 0;
    for (const Block& b : blocks_)
        if (!b.program) sum += b.paragraphs;
    return sum;
}

uint32_t MemoryBlocks::room_after(size_t i) const {
    uint32_t end = blocks_[i].segment + blocks_[i].paragraphs;
    uint32_t next = i + 1 < blocks_.size() ? blocks_[i + 1].segment : top_;
    return next > end ? next - end : 0;
}

// The smallest of three limits: with a widest gap of 1000, a budget of 800 and 300 already
// allocated, the answer is 500.
uint16_t MemoryBlocks::largest_free() const {
    uint32_t gap = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) gap = std::max(gap, room_after(i));
    uint32_t left = budget_ > allocated() ? budget_ - allocated() : 0;
    return uint16_t(std::min<uint32_t>({gap, left, 0xFFFF}));
}

bool MemoryBlocks::allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
    largest = largest_free();
    if (paragraphs == 0 || paragraphs > largest) return false;
    size_t chosen = blocks_.size();
    for (size_t i = 0; i < blocks_.size(); ++i) {
        uint32_t room = room_after(i);
        if (room < paragraphs) continue;
        // With gaps of 50, 20 and 30 and a request for 20, first fit takes the 50, best fit the
        // 20, and last fit the 30, placing the block 10 paragraphs into it. Equal gaps under best
        // fit go to the lower one.
        bool better = chosen == blocks_.size() || (strategy_ & 3) == 2 ||
                      ((strategy_ & 3) == 1 && room < room_after(chosen));
        if (better) chosen = i;
        if ((strategy_ & 3) == 0) break;
    }
    if (chosen == blocks_.size()) return false;
    uint32_t start = blocks_[chosen].segment + blocks_[chosen].paragraphs;
    if ((strategy_ & 3) == 2) start += room_after(chosen) - paragraphs;  // last fit: top of the gap
    segment = uint16_t(start);
    // Inserting straight after the chosen block keeps the list sorted by segment.
    blocks_.insert(blocks_.begin() + long(chosen) + 1, Block{segment, paragraphs, false});
    return true;
}

bool MemoryBlocks::free(uint16_t segment) {
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].segment == segment && !blocks_[i].program) {
            blocks_.erase(blocks_.begin() + long(i));
            return true;
        }
    return false;
}

bool MemoryBlocks::resize(uint16_t segment, uint16_t paragraphs, uint16_t& error, uint16_t& largest) {
    for (size_t i = 0; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        if (b.segment != segment) continue;
        uint32_t most = b.paragraphs + room_after(i);
        // The block's own size is given back before the budget is applied: with a budget of 1000
        // and 700 allocated, 200 of them here, it may reach 500.
        if (!b.program) most = std::min(most, budget_ - (allocated() - b.paragraphs));
        if (paragraphs > most) {
            error = 8;
            largest = uint16_t(std::min<uint32_t>(most, 0xFFFF));
            return false;
        }
        b.paragraphs = paragraphs;
        return true;
    }
    error = 9;
    largest = 0;
    return false;
}

bool MemoryBlocks::set_strategy(uint16_t s) {
    if ((s & 0xFF) > 2 && (s & 0xFF) != 0x40 && (s & 0xFF) != 0x41 && (s & 0xFF) != 0x42 &&
        (s & 0xFF) != 0x80 && (s & 0xFF) != 0x81 && (s & 0xFF) != 0x82)
        return false;
    strategy_ = s;
    return true;
}

}  // namespace pc
