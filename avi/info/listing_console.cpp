#include "avi/info/listing_console.h"
#include <cstring>
#include "avi/context.h"
#include "avi/info/info.h"
#include "avi/player/player.h"

namespace flicka {

void clear_listing_screen(Context& ctx) { clear_text_screen(ctx); }

bool wait_for_key(Context& ctx) {
    ctx.lib.last_key = 0;
    while (ctx.lib.last_key == 0 && ctx.lib.status == doslib::kAllWell) doslib::poll_input(ctx.lib);
    return ctx.lib.status == doslib::kAllWell;
}

std::string_view listed_name(Context& ctx) {
    const char* name = ctx.player.file_name.data();
    return std::string_view(name, strnlen(name, 64));
}

void check_redirection(Context& ctx, uint8_t row) {
    InfoState& info = ctx.info;
    if (info.redirection_checked) return;
    info.redirection_checked = true;
    uint16_t segment = doslib::shadow_segment(ctx.lib, 0xB800);
    uint8_t shown = ctx.machine.peek8(segment, uint16_t(row * 160));
    if (shown != uint8_t(ctx.player.file_name[0])) info.output_redirected = true;
}

}  // namespace flicka
