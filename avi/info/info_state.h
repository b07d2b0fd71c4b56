// Flicka's header and comment listings (-H, -C): the facts of the current file and
// the run's paging state.
#pragma once
#include <array>
#include <cstdint>

namespace flicka {

struct HeaderFacts {
    uint16_t width = 0, height = 0, frame_count = 0, compression = 0;
    std::array<uint8_t, 4> handler_code{' ', ' ', ' ', ' '};
    uint16_t speed = 0;
    bool speed_tenths = false;
    bool double_period = false;
    uint16_t max_rate_kb = 0;
    uint16_t quality = 0;
    uint16_t bit_depth = 0;
    bool audio_present = false;
    uint8_t audio_channels = 0;
    uint32_t audio_rate = 0;  // Hz
    uint16_t audio_bits = 0;
    bool comments_present = false;
    bool cd_padding = false;
    std::array<char, 3> id_palette_text{'n', '/', 'a'};
    uint16_t file_size_kb = 0;
};

struct InfoState {
    HeaderFacts header_facts;
    bool output_redirected = false;  // decided once per run
    bool redirection_checked = false;
    uint8_t headers_on_screen = 0;
    bool last_file = false;
    // The comment listing.
    uint16_t comment_position = 0;
    uint16_t comment_length = 0;
    uint16_t page_start = 0;
    uint16_t page_length = 0;
};

}  // namespace flicka
