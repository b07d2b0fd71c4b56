// DOS memory blocks in conventional memory, in paragraphs: the program's own block
// (starting at its prefix) and the blocks it allocates, within a budget.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

class MemoryBlocks {
public:
    // Blocks live in [program_segment, top_segment). `budget` caps the paragraphs of
    // all allocated blocks together (the program's own block does not count).
    MemoryBlocks(uint16_t program_segment, uint16_t program_paragraphs, uint16_t top_segment,
                 uint32_t budget);

    // 48h. true: segment in `segment`. false: `largest` is the biggest block that
    // could be had now.
    bool allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
    bool free(uint16_t segment);  // 49h; false: not a block
    // 4Ah. false with error 9 (no such block) or 8 (no room; `largest` = most it can have).
    bool resize(uint16_t segment, uint16_t paragraphs, uint16_t& error, uint16_t& largest);
    uint16_t largest_free() const;

    // 5800h / 5801h: 0 first fit, 1 best fit, 2 last fit (high bits kept as given).
    uint16_t strategy() const { return strategy_; }
    bool set_strategy(uint16_t s);

    // Calls f(segment, paragraphs) for each free stretch between and after the blocks.
    template <class F> void for_each_free(F f) const {
        for (size_t i = 0; i < blocks_.size(); ++i)
            if (uint32_t room = room_after(i)) f(uint32_t(blocks_[i].segment) + blocks_[i].paragraphs, room);
    }

private:
    struct Block { uint16_t segment; uint32_t paragraphs; bool program; };
    std::vector<Block> blocks_;  // sorted by segment
    uint16_t top_;
    uint32_t budget_;
    uint16_t strategy_ = 0;
    uint32_t allocated() const;
    uint32_t room_after(size_t index) const;  // free paragraphs after blocks_[index]
};

}  // namespace pc
