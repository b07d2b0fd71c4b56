// One run of REMARQ: the library's state, the three files and the rewrite's values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "doslib/library.h"

namespace remarq {

// Room for any argument the 255-byte command tail can hold, plus its NUL.
constexpr size_t kNameField = 256;
constexpr uint32_t kHeadBytes = 8192;  // the head of the AVI file read for the headers
constexpr uint32_t kTextLimit = 28000;

struct Context {
    explicit Context(pc::Machine& m) : lib(m) {}
    doslib::Library lib;

    // Main flow.
    char avi_name[kNameField] = {};
    char text_name[kNameField] = {};
    char out_name[kNameField] = {};
    uint8_t command_length = 0;
    bool command_too_long = false;  // the words do not fit the command tail
    uint16_t avi_handle = 0, text_handle = 0, out_handle = 0;
    uint8_t* header_buffer = nullptr;  // 64 KB in the DOS block: AVI head and copy buffer
    uint8_t* text_buffer = nullptr;    // the next 64 KB: the comment text

    // Rewrite.
    uint32_t head_length = 0;   // bytes of the AVI head actually in header_buffer
    uint32_t avi_length = 0;
    uint32_t text_length = 0;   // n, the text file's length
    uint16_t insert_offset = 0;
    uint32_t removed_length = 0;  // u
    uint32_t resume_offset = 0;
    uint16_t text_size = 0;       // t
    uint16_t junk_length = 0;     // j
    uint32_t riff_size = 0, hdrl_size = 0, strl_size = 0;
    uint16_t strl_size_offset = 0;
    uint32_t remaining = 0;
};

// Little-endian 32-bit fields of RIFF chunks.
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Main flow (main_flow.cpp).
// Prints text followed by at most name_limit characters of a name field (up to its NUL),
// trailing blanks dropped; with a line end after it when `line` is set.
void print_field(Context& c, const char* text, const char* name, size_t name_limit, bool line);
void print_usage(Context& c);

// Rewrite (rewrite.cpp, index.cpp).
void locate_insert_point(Context& c);  // on the AVI head; "Format not supported: " when unusable
void check_text_file(Context& c);      // the text's length; "Text file too big." over the limit
void insert_comment(Context& c);
void update_index(Context& c, uint32_t shift);
// Padding length j for a text of t (even) bytes, so that j + 8 + t fills whole 2048-byte sectors.
uint16_t junk_for(uint16_t t);

}  // namespace remarq
