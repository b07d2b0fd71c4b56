#include <algorithm>
#include <cstring>
#include "avi/context.h"
#include "avi/info/info.h"
#include "avi/info/listing_console.h"
#include "avi/player/player.h"

namespace flicka {

namespace {

constexpr uint32_t kHeaderBytes = 32768;

// Frame data on 2048-byte steps, measured through the frame sequencer from the first
// frame; also tells whether the sequencer met compressed frames in a DIB file.
void check_cd_padding(Context& c, HeaderFacts& f) {
    f.cd_padding = false;
    PlayerState& p = c.player;
    // This file's values only: the sequencer may turn its compression into RLE8.
    p.avi_info.frame_count = f.frame_count;
    p.avi_info.compression = f.compression;
    // The size of one uncompressed frame, which tells raw frames in "dc" chunks.
    p.avi_info.height = f.height;
    p.avi_info.row_stride = uint16_t((f.width + 3) & ~3);
    if (f.frame_count > 1) {
        uint32_t file_size = p.frame_cursor.file_size;
        p.frame_cursor = FrameCursor{};  // located from the start of the file
        p.frame_cursor.file_size = file_size;
        p.frame_cursor.frames_left = f.frame_count;
        if (!next_frame(c)) return;
        uint32_t previous = p.frame_cursor.frame_position;
        int further = std::min<int>(p.frame_cursor.frames_left, 4);
        bool steps = true;
        for (int i = 0; i < further && steps; ++i) {
            if (!next_frame(c)) return;
            steps = uint16_t(p.frame_cursor.frame_position - previous) % 2048 == 0;
            previous = p.frame_cursor.frame_position;
        }
        f.cd_padding = steps;
    }
    if (f.compression == kCompressionDib && p.avi_info.compression == kCompressionRle8) std::memcpy(f.handler_code.data(), "RLE ", 4);
}

// Opens the next file and gathers its facts; false when it could not be scanned.
bool header_step(Context& c, std::string& size_date) {
    PlayerState& p = c.player;
    doslib::Library& lib = c.lib;
    open_next_file(c);
    if (lib.status != doslib::kAllWell) {
        report_file_not_found(c);
        lib.quit = 1;
        return false;
    }
    // A short file leaves zeros, not the previous file's bytes, behind its end.
    uint32_t got = doslib::read_file(lib, p.file_handle, p.frame_buffer, kHeaderBytes);
    std::memset(p.frame_buffer + std::min(got, kHeaderBytes), 0, kHeaderBytes - std::min(got, kHeaderBytes));

    HeaderFacts& f = c.info.header_facts;
    f = HeaderFacts{};
    uint64_t size = doslib::seek_end(lib, p.file_handle);
    p.frame_cursor.file_size = uint32_t(size);
    // DOS seeks stop at 4 GB - 1: the listing gives a larger file's whole size.
    if (size == 0xFFFFFFFFu) c.machine.dos().file_size(p.file_handle, size);
    pc::FileDate date{};
    bool have_date = c.machine.dos().file_date(p.file_handle, date).ok();
    size_date = size_date_field(size, date.date, have_date, f);

    bool scanned = scan_header(p.frame_buffer, kHeaderBytes, f);
    if (scanned) {
        check_id_palette(p.frame_buffer, kHeaderBytes, f);
        check_cd_padding(c, f);
        lib.status = doslib::kAllWell;
    } else {
        lib.status = doslib::kFailure;
    }
    doslib::close_file(lib, p.file_handle);
    if (!doslib::find_next(lib)) c.info.last_file = true;
    return scanned;
}

}  // namespace

void show_header_info(Context& c) {
    InfoState& info = c.info;
    doslib::Library& lib = c.lib;
    for (;;) {
        std::string size_date;
        bool scanned = header_step(c, size_date);
        if (lib.quit) return;
        std::string lines = header_lines(info.header_facts, !scanned);
        if (info.headers_on_screen == 0 && !info.output_redirected) clear_listing_screen(c);
        print_text(c, listed_name(c));
        print_text(c, size_date + "\r\n");
        new_line(c);
        if (!scanned) lib.status = doslib::kAllWell;
        print_text(c, lines);
        if (info.last_file) return;
        new_line(c);
        check_redirection(c, 0);
        if (info.output_redirected) {
            doslib::poll_input(lib);
            continue;
        }
        if (++info.headers_on_screen < 2) continue;
        info.headers_on_screen = 0;
        print_text(c, "-- More --");
        if (!wait_for_key(c)) return;
        doslib::set_cursor(lib, 24, 0);
        c.machine.dos().print_string("          $");  // blanks over the prompt
    }
}

}  // namespace flicka
