#include "mpeg/adapter/adapter.h"
#include "mpeg/output/methods.h"
#include "mpeg/output/raw_writer.h"

namespace torvo {

uint8_t* begin_line(Context& c, size_t bytes) {
    // A line for the file alone is made where it is to be written from.
    if (c.settings.adapter == Adapter::none && !c.settings.screen_only)
        if (uint8_t* room = out_room(c, bytes)) return room;
    std::vector<uint8_t>& line = c.settings.adapter != Adapter::none ? c.adapter.line_buf : c.output.scratch_line;
    if (line.size() < bytes) line.resize(bytes);
    return line.data();
}

void emit_line(Context& c, const uint8_t* line, size_t bytes, int row) {
    if (!c.settings.screen_only && !out_made(c, line)) out_bytes(c, line, bytes);
    if (c.settings.adapter != Adapter::none) screen_write(c, line, row);
}

}  // namespace torvo
