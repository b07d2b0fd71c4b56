#include <algorithm>
#include <cstring>
#include <string>
#include "avi/context.h"
#include "avi/info/info.h"
#include "avi/info/listing_console.h"
#include "avi/player/player.h"

namespace flicka {

namespace {

constexpr uint32_t kHeaderBytes = 8192;
constexpr uint32_t kTextBytes = 65536;

void prompt(Context& c) { print_text(c, "\r\n-- More --"); }

// The page as the text screen shows it: a line feed without a carriage return before
// it (a text written on Linux) also returns to column 0, as CR LF does. Redirected
// output keeps the file's bytes.
std::string screen_page(const uint8_t* text, uint16_t start, uint16_t length) {
    std::string page;
    page.reserve(length + length / 8);
    for (uint32_t i = start; i < uint32_t(start) + length; ++i) {
        if (text[i] == 0x0A && (i == 0 || text[i - 1] != 0x0D)) page += '\r';
        page += char(text[i]);
    }
    return page;
}

// Pages of the file's comment text; false when the user stopped at a prompt.
bool show_comment_text(Context& c) {
    InfoState& info = c.info;
    PlayerState& p = c.player;
    doslib::Library& lib = c.lib;
    std::memset(p.frame_buffer, 0, kTextBytes);
    check_redirection(c, 1);
    bool go_on = true;
    if (info.comment_position != 0) {
        // A size that points past the end of the file shows the text that is there.
        uint32_t file_size = doslib::seek_end(lib, p.file_handle);
        uint32_t there = file_size > info.comment_position ? file_size - info.comment_position : 0;
        info.comment_length = uint16_t(std::min<uint32_t>(info.comment_length, there));
        doslib::seek_file(lib, p.file_handle, info.comment_position);
        doslib::read_file(lib, p.file_handle, p.frame_buffer, info.comment_length);
        info.page_start = 0;
        while (info.page_start < info.comment_length) {
            info.page_length = compose_page(p.frame_buffer, info.page_start, info.comment_length);
            lib.scroll_lines = 21;
            lib.scroll_top = 3;
            lib.scroll_bottom = 24;
            doslib::scroll_window(lib);
            doslib::set_cursor(lib, 3, 0);
            // Function 40h: a '$' in the text is printed, and the text follows redirection.
            if (info.output_redirected) {
                c.machine.dos().write(1, p.frame_buffer + info.page_start, info.page_length);
            } else {
                std::string page = screen_page(p.frame_buffer, info.page_start, info.page_length);
                c.machine.dos().write(1, page.data(), uint32_t(page.size()));
            }
            info.page_start = uint16_t(info.page_start + info.page_length);
            if (info.page_start >= info.comment_length) break;
            new_line(c);
            if (info.output_redirected) continue;
            prompt(c);
            if (!wait_for_key(c)) {
                go_on = false;
                break;
            }
        }
    }
    doslib::close_file(lib, p.file_handle);
    return go_on;
}

}  // namespace

void show_comments(Context& c) {
    InfoState& info = c.info;
    PlayerState& p = c.player;
    doslib::Library& lib = c.lib;
    for (;;) {
        open_next_file(c);
        if (lib.status != doslib::kAllWell) {
            report_file_not_found(c);
            lib.quit = 1;
            return;
        }
        std::memset(p.frame_buffer, 0, kHeaderBytes);
        doslib::read_file(lib, p.file_handle, p.frame_buffer, kHeaderBytes);
        if (!doslib::find_next(lib)) info.last_file = true;
        if (lib.quit) return;
        if (!find_comment_text(p.frame_buffer, kHeaderBytes, info.comment_position, info.comment_length))
            lib.status = doslib::kFailure;
        if (!info.output_redirected) clear_listing_screen(c);
        new_line(c);
        print_line(c, listed_name(c));
        new_line(c);
        lib.status = doslib::kAllWell;
        if (!show_comment_text(c)) return;
        if (info.last_file) return;
        if (info.output_redirected) {
            doslib::poll_input(lib);
            continue;
        }
        prompt(c);
        if (!wait_for_key(c)) return;
    }
}

}  // namespace flicka
