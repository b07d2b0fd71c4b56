// Flicka's player state: the parsed options, the current file's header values, the
// frame sequencer, the three buffers of the DOS memory block, playback timing and the
// extended-memory store. One instance per run (in flicka::Context).
#pragma once
#include <array>
#include <cstdint>
#include "pc/regs.h"

namespace flicka {

// Sizes of the one DOS memory block and its three parts, from its start.
constexpr uint32_t kFrameBufferSize = 360448;
constexpr uint32_t kIndexBufferSize = 65536;
constexpr uint32_t kPaletteBufferSize = 2048;
constexpr uint16_t kBlockParagraphs = 26752;  // 428,032 bytes
constexpr uint16_t kKeepParagraphs = 1280;    // the program's own block, 20,480 bytes

// Fades (-F): in at a file's start, out at its end, or both.
enum Fade : uint8_t { kFadeNone = 0, kFadeIn = 1, kFadeOut = 2, kFadeBoth = 3 };
// Screen modes (-M): 320x200x256 (13h) unless a file is larger, 320x200x256 asked for,
// 640x480x256 (VESA 101h).
enum ScreenMode : uint8_t { kScreenAny = 0, kScreen320x200 = 1, kScreen640x480 = 2 };
// A file's compression (biCompression, low 16 bits).
enum Compression : uint16_t {
    kCompressionDib = 0,
    kCompressionRle8 = 1,
    kCompressionVideo1 = 'C' | ('R' << 8),  // "CRAM" and "MSVC" alike: the characters "CR"
};

struct PlayerOptions {
    bool speed_given = false;     // -S was accepted: the speed is never taken from a file
    uint16_t speed = 0;           // frames per second 1..99, or tenths 1..9 with speed_tenths
    bool speed_tenths = false;
    uint16_t loop_count = 65535;  // passes left (-L); counted down by the sequencer
    bool loop_forever = true;
    Fade fade = kFadeNone;
    bool silver = false;          // silver background instead of black
    bool stay_graphics = false;   // -G
    bool play_from_disk = false;  // -D
    ScreenMode screen_mode = kScreenAny;
    bool info_shown = false;      // -H or -C was handled
};

inline bool fades_in(const PlayerOptions& o) { return o.fade == kFadeIn || o.fade == kFadeBoth; }
inline bool fades_out(const PlayerOptions& o) { return o.fade == kFadeOut || o.fade == kFadeBoth; }

// The current file's header values, filled anew by check_header.
struct AviInfo {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t frame_count = 0;     // frames per pass
    uint16_t compression = 0;     // a Compression, or another value the file holds
    uint16_t row_stride = 0;      // width rounded up to a multiple of 4
    bool top_down = false;        // biHeight negative: the rows are stored top first
    uint16_t strf_position = 0;   // position of "strf" in the header buffer
    bool double_period = false;   // the file's frame time was capped: the period doubles
    bool depth_refused = false;
    std::array<char, 2> depth_digits{' ', ' '};  // "16", "24" or two blanks
    std::array<char, 4> handler_code{' ', ' ', ' ', ' '};  // strh fccHandler
};

// The frame sequencer's position in the current file.
struct FrameCursor {
    uint16_t frames_left = 0;     // frames still to come in this pass
    bool located = false;         // the first frame of the file has been found
    bool index_mode = false;      // frames come from the idx1 window in index_buffer
    uint32_t walk_position = 0;   // next chunk (file position) or next index entry (offset)
    uint32_t first_position = 0;  // walk_position at the start of a pass
    uint32_t index_base = 0;      // added to an entry's offset to give the frame's position
    uint16_t skipped = 0;         // chunks or entries passed over since the last frame
    uint32_t frame_position = 0;  // file position of the current frame's data
    uint32_t frame_size = 0;      // byte count of the current frame
    uint32_t xms_read_offset = 0; // offset of the current frame in the XMS block
    uint32_t file_size = 0;       // size of the open file, bounds every read
};

// The extended-memory frame store.
struct XmsStore {
    pc::FarPtr xms_entry;         // the driver's entry point, fetched per file
    uint16_t xms_handle = 0;      // 0: no block held
    bool frames_in_xms = false;
    uint32_t xms_total = 0;       // sizing: sum of frame sizes; loading: next store offset
    pc::FarPtr xms_move;          // the 16-byte move structure, in machine memory
};

struct PlayerState {
    PlayerOptions player_options;
    AviInfo avi_info;
    FrameCursor frame_cursor;
    XmsStore xms;

    bool several_files = false;   // the pattern matched more than one file
    uint8_t command_length = 0;   // length byte of the command tail; 0: no arguments
    std::array<char, 160> file_name{};  // current path, ASCIIZ
    uint16_t file_handle = 0;

    // The one DOS memory block: frame_buffer, then index_buffer, then palette_buffer.
    uint16_t block_segment = 0;
    uint8_t* frame_buffer = nullptr;    // 360,448 bytes
    uint8_t* index_buffer = nullptr;    // 65,536 bytes
    uint8_t* palette_buffer = nullptr;  // 2,048 bytes: RGBQUAD palette, then faded triples

    // Playback timing and control.
    uint16_t frame_period = 0;    // timer units (4,670 a second) between frames
    uint16_t time_base = 0;       // time stamp at the end of the last wait
    bool skip_next_wait = false;
    bool paused = false;          // single-step mode
    uint16_t frame_number = 0;    // frames drawn in this pass, counting the one shown
};

}  // namespace flicka
