/*
 * Passes video BIOS calls to the virtual machine, with ES at a DOS memory block that is allocated
 * once and kept in the adapter state.
 */
#include <cstring>
#include "mpeg/adapter/adapter.h"
#include "mpeg/player/console.h"

namespace torvo {

namespace {
// Adding 15 rounds up to whole paragraphs: (256 + 768 + 15) / 16 = 64.
constexpr uint16_t kBiosBlockParagraphs = (kBiosDacTable + 768 + 15) / 16;
}

uint16_t bios_segment(Context& c) {
    if (c.adapter.bios_segment == 0) {
        pc::DosResult r = c.machine.dos().allocate(kBiosBlockParagraphs);
        if (!r.ok()) fatal_error(c, "Out of memory\n");
        c.adapter.bios_segment = uint16_t(r.value);
    }
    return c.adapter.bios_segment;
}

uint16_t call_video_bios(Context& c, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t di) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.di = di;
    r.es = bios_segment(c);
    c.machine.int10(r);
    return r.ax;
}

void load_dac(Context& c, const uint8_t* dac_table) {
    // The BIOS reads the table at ES:DX, so it must first be copied into machine memory.
    std::memcpy(c.machine.far_ptr(bios_segment(c), kBiosDacTable), dac_table, 768);
    call_video_bios(c, 0x1012, 0, 256, kBiosDacTable, 0);
}

}  // namespace torvo
