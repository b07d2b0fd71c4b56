// The extended-memory frame store: all frames of a file back to back in one XMS
// block, loaded before playback and moved back into frame_buffer frame by frame.
#include "avi/context.h"
#include "avi/player/bytes.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

namespace {

uint32_t even(uint32_t n) { return n + (n & 1); }

void driver(Context& c, pc::Regs& r) { c.machine.far_call(c.player.xms.xms_entry, r); }

// One driver move through the structure at xms.xms_move. Handle 0 is conventional
// memory, its offset given as segment:offset.
bool move(Context& c, uint32_t length, uint16_t source, uint32_t source_offset, uint16_t destination,
          uint32_t destination_offset) {
    pc::FarPtr at = c.player.xms.xms_move;
    uint8_t* s = c.machine.far_ptr(at.seg, at.off);
    put32(s, length);
    put16(s + 4, source);
    put32(s + 6, source_offset);
    put16(s + 10, destination);
    put32(s + 12, destination_offset);
    pc::Regs r;
    r.ah = 0x0B;
    r.ds = at.seg;
    r.si = at.off;
    driver(c, r);
    return r.ax == 1;
}

uint32_t frame_buffer_address(const PlayerState& p) { return uint32_t(p.block_segment) << 16; }

// Frame buffer to the block at xms_total; a refusal is status 1.
void store(Context& c, uint32_t length) {
    XmsStore& x = c.player.xms;
    if (c.lib.status != doslib::kAllWell) return;
    if (!move(c, even(length), 0, frame_buffer_address(c.player), x.xms_handle, x.xms_total))
        c.lib.status = doslib::kFailure;
}

void raise_loop_count(PlayerOptions& o) {
    if (!o.loop_forever) ++o.loop_count;
}

}  // namespace

void load_frames_to_xms(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    XmsStore& x = p.xms;
    PlayerOptions& o = p.player_options;

    // Sizing walk: a pass of its own, which -L does not count.
    p.frame_cursor.frames_left = 0;
    raise_loop_count(o);
    uint64_t total = 0;
    for (uint32_t k = 0; k < p.avi_info.frame_count && lib.status == doslib::kAllWell; ++k) {
        next_frame(c);
        total += p.frame_cursor.frame_size;
    }
    raise_loop_count(o);  // for the pass with which playback begins
    if (lib.status != doslib::kAllWell) return;
    uint64_t needed = total / 1024 + 1;

    pc::Regs r;
    r.ax = 0x4300;
    c.machine.int2f(r);
    if (r.al == 0) return;  // no driver: play from disk
    r = {};
    r.ax = 0x4310;
    c.machine.int2f(r);
    x.xms_entry = {r.es, r.bx};
    r = {};
    r.ah = 0x08;
    driver(c, r);
    if (needed > 0xFFFF || r.ax < needed) return;  // too little free: play from disk

    r = {};
    r.ah = 0x09;
    r.dx = uint16_t(needed);
    driver(c, r);
    if (r.ax == 1) {
        x.xms_handle = r.dx;
        pc::Regs lock;
        lock.ah = 0x0C;
        lock.dx = x.xms_handle;
        driver(c, lock);
    } else {
        lib.status = doslib::kFailure;
    }
    x.frames_in_xms = true;

    // Loading walk, in the order playback will ask for the frames.
    raise_loop_count(o);
    x.xms_total = 0;
    FrameCursor& cursor = p.frame_cursor;
    for (uint32_t k = 0; k < p.avi_info.frame_count && lib.status == doslib::kAllWell; ++k) {
        next_frame(c);
        if (lib.status != doslib::kAllWell) break;
        doslib::seek_file(lib, p.file_handle, cursor.frame_position);
        uint32_t low = cursor.frame_size & 0xFFFF;
        doslib::read_file(lib, p.file_handle, p.frame_buffer, low);
        store(c, low);
        x.xms_total += low;
        for (uint32_t piece = 0; piece < (cursor.frame_size >> 16); ++piece) {
            doslib::read_file(lib, p.file_handle, p.frame_buffer, 32768);
            doslib::read_file(lib, p.file_handle, p.frame_buffer + 32768, 32768);
            store(c, 65536);
            x.xms_total += 65536;
        }
    }
}

void xms_to_frame_buffer(Context& c) {
    PlayerState& p = c.player;
    FrameCursor& cursor = p.frame_cursor;
    if (p.xms.xms_handle != 0 && c.lib.status == doslib::kAllWell)
        move(c, even(cursor.frame_size), p.xms.xms_handle, cursor.xms_read_offset, 0, frame_buffer_address(p));
    cursor.xms_read_offset += cursor.frame_size;
}

void release_xms(Context& c) {
    XmsStore& x = c.player.xms;
    x.frames_in_xms = false;
    if (x.xms_handle == 0) return;
    pc::Regs r;
    r.ah = 0x0D;
    r.dx = x.xms_handle;
    driver(c, r);
    r = {};
    r.ah = 0x0A;
    r.dx = x.xms_handle;
    driver(c, r);
    x.xms_handle = 0;
}

}  // namespace flicka
