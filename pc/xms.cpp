/*
 * Serves extended memory from host vectors, one per handle, and copies between them and
 * conventional memory. A program finds the entry point through int2f(), then calls it; far_call()
 * passes the registers to Impl::call(), which picks the function by AH. Failures return AX=0 with
 * a code in BL. The block map is the only record of what is in use: free memory, free handles and
 * lock addresses are worked out from it on each call.
 */
#include "pc/xms.h"
#include <cstring>
#include <map>
#include <vector>
#include "pc/virtual_pc.h"
#include "pc/memory.h"

namespace pc {

namespace {

// Error codes in BL.
constexpr uint8_t kNotImplemented = 0x80, kNoMemory = 0xA0, kNoHandles = 0xA1, kBadHandle = 0xA2,
                  kBadSourceHandle = 0xA3, kBadSourceOffset = 0xA4, kBadDestHandle = 0xA5,
                  kBadDestOffset = 0xA6, kBadLength = 0xA7, kNotLocked = 0xAA, kLocked = 0xAB;
// Also keeps the search for an unused handle number short and the count of free handles within BL.
constexpr unsigned kMaxHandles = 64;
constexpr uint32_t kConventional = 0xA0000;  // handle 0 reaches the first 640 KB

uint32_t dword(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The size is fixed at allocation in whole KB. The lock count only prevents freeing; moves ignore
// it.
struct Block {
    std::vector<uint8_t> bytes;
    unsigned locks = 0;
};

}  // namespace

struct Xms::Impl {
    VirtualPc& m;
    // Ordered by handle, which gives the blocks their order in the nominal addresses of function
    // 0Ch.
    std::map<uint16_t, Block> blocks;
    uint16_t next_handle = 1;

    uint32_t free_kb() const {
        uint64_t used = 0;
        for (const auto& [h, b] : blocks) used += b.bytes.size() / 1024;
        uint64_t total = m.config().xms_kb;
        // Returns 0 rather than letting the subtraction wrap.
        return used >= total ? 0 : uint32_t(total - used);
    }

    static void fail(Regs& r, uint8_t code) {
        r.ax = 0;
        r.bl = code;
    }

    // Handle 0 is never in the map, as allocation skips it.
    Block* find(uint16_t handle) {
        auto it = blocks.find(handle);
        return it == blocks.end() ? nullptr : &it->second;
    }

    // The bytes an end of a move names, or null when the range lies outside.
    uint8_t* locate(uint16_t handle, uint32_t offset, uint32_t length, bool& bad_handle) {
        bad_handle = false;
        if (handle == 0) {
            // For handle 0 the offset is a far pointer, segment in the high word: 12340005h
            // becomes 12340h + 5 = 12345h.
            uint32_t linear = (offset >> 16 << 4) + (offset & 0xFFFF);
            // Testing the start first keeps the subtraction from wrapping, and a huge length
            // cannot overflow a sum.
            if (linear > kConventional || length > kConventional - linear) return nullptr;
            return m.memory().at(0, 0) + linear;
        }
        Block* b = find(handle);
        if (!b) {
            // Lets move() tell an unknown handle from a range outside the block, which have
            // different error codes.
            bad_handle = true;
            return nullptr;
        }
        // In a block of 65536 bytes, offset 65000 leaves 536: a length of 536 passes, 538 fails.
        if (offset > b->bytes.size() || length > b->bytes.size() - offset) return nullptr;
        return b->bytes.data() + offset;
    }

    void move(Regs& r) {
        uint8_t s[16];
        // Read byte by byte so that SI wraps within the segment: from FFFEh the third byte comes
        // from offset 0.
        for (int i = 0; i < 16; ++i) s[i] = *m.far_ptr(r.ds, uint16_t(r.si + i));
        uint32_t length = dword(s);
        uint16_t src_handle = uint16_t(s[4] | s[5] << 8);
        uint32_t src_offset = dword(s + 6);
        uint16_t dst_handle = uint16_t(s[10] | s[11] << 8);
        uint32_t dst_offset = dword(s + 12);
        // The length is judged before either end, and the source before the destination, so the
        // first fault found sets the code.
        if (length & 1) return fail(r, kBadLength);
        bool bad = false;
        uint8_t* from = locate(src_handle, src_offset, length, bad);
        if (!from) return fail(r, bad ? kBadSourceHandle : kBadSourceOffset);
        uint8_t* to = locate(dst_handle, dst_offset, length, bad);
        if (!to) return fail(r, bad ? kBadDestHandle : kBadDestOffset);
        // Both ends may lie in the same block or in conventional memory and overlap, which memcpy
        // would not allow.
        std::memmove(to, from, length);
        r.ax = 1;
        r.bl = 0;
    }

    void call(Regs& r) {
        switch (r.ah) {
        case 0x00:  // version 3.0, no HMA
            r.ax = 0x0300;
            r.bx = 0x0001;
            r.dx = 0;
            break;
        case 0x08: {
            uint32_t kb = free_kb();
            // The largest free block and the total are the same, since separate host vectors do
            // not fragment the pool. 70000 KB free is reported as 65535.
            r.ax = uint16_t(kb > 0xFFFF ? 0xFFFF : kb);
            r.dx = r.ax;
            r.bl = 0;
            break;
        }
        case 0x09: {
            // A request for 0 KB passes and still uses up a handle.
            if (r.dx > free_kb()) return fail(r, kNoMemory);
            if (blocks.size() >= kMaxHandles) return fail(r, kNoHandles);
            while (next_handle == 0 || find(next_handle)) ++next_handle;
            // Numbers count upwards, so a freed handle is not given out again until the counter
            // has come round.
            uint16_t handle = next_handle++;
            blocks[handle].bytes.assign(size_t(r.dx) * 1024, 0);
            r.ax = 1;
            r.dx = handle;
            r.bl = 0;
            break;
        }
        case 0x0A: {
            Block* b = find(r.dx);
            if (!b) return fail(r, kBadHandle);
            if (b->locks) return fail(r, kLocked);
            blocks.erase(r.dx);
            r.ax = 1;
            r.bl = 0;
            break;
        }
        case 0x0B:
            move(r);
            break;
        case 0x0C: {  // a nominal 32-bit address: the blocks laid end to end above the HMA
            Block* b = find(r.dx);
            if (!b) return fail(r, kBadHandle);
            ++b->locks;
            // With handle 1 of 64 KB before it, handle 2 gets 110000h + 10000h = 120000h, so
            // DX=12h and BX=0.
            uint32_t address = 0x00110000u;
            for (const auto& [h, other] : blocks) {
                if (h == r.dx) break;
                address += uint32_t(other.bytes.size());
            }
            r.ax = 1;
            r.dx = uint16_t(address >> 16);
            // BL holds part of the address here, so only AX tells success.
            r.bx = uint16_t(address);
            break;
        }
        case 0x0D: {
            Block* b = find(r.dx);
            if (!b) return fail(r, kBadHandle);
            // Keeps the unsigned count from wrapping below zero.
            if (!b->locks) return fail(r, kNotLocked);
            --b->locks;
            r.ax = 1;
            r.bl = 0;
            break;
        }
        case 0x0E: {  // handle information: lock count, free handles, size in KB
            Block* b = find(r.dx);
            if (!b) return fail(r, kBadHandle);
            r.ax = 1;
            r.bh = uint8_t(b->locks);
            r.bl = uint8_t(kMaxHandles - blocks.size());
            // Fits in 16 bits, as the size came from DX at allocation.
            r.dx = uint16_t(b->bytes.size() / 1024);
            break;
        }
        default:
            fail(r, kNotImplemented);
            break;
        }
    }
};

// Fills the members of Impl in their declared order; it keeps a reference, so the machine must
// outlive it.
Xms::Xms(VirtualPc& m) : impl_(new Impl{m, {}, 1}) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Xms::~Xms() = default;

void Xms::int2f(Regs& r) {
    if (impl_->m.config().no_xms) return;  // no driver: AL stays 0
    if (r.ax == 0x4300) r.al = 0x80;
    else if (r.ax == 0x4310) {
        r.es = kEntry.seg;
        r.bx = kEntry.off;
    }
}

bool Xms::owns_far(FarPtr target) const { return !impl_->m.config().no_xms && target == kEntry; }

// Ignores the target; the caller is to have asked owns_far() first.
void Xms::far_call(FarPtr, Regs& r) { impl_->call(r); }

}  // namespace pc
