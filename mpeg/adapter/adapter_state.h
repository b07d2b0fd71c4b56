// The display adapter layer's state: the screen geometry record, the window used for
// writes, the centring of the picture and the output line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvo {

#pragma pack(push, 1)
// Laid out as the VESA ModeInfoBlock so that VBE function 4F01h fills it in place.
struct ModeInfoBlock {
    uint16_t ModeAttributes = 0;    // bit 0 supported, bit 1 resolution fields valid
    uint8_t WinAAttributes = 0;     // bit 0 exists, bit 2 writable
    uint8_t WinBAttributes = 0;
    uint16_t WinGranularity = 0;    // KB
    uint16_t WinSize = 0;           // KB
    uint16_t WinASegment = 0;
    uint16_t WinBSegment = 0;
    uint32_t WinFuncPtr = 0;
    uint16_t BytesPerScanLine = 0;
    uint16_t XResolution = 0;       // after set_graphics_mode: the width in bytes
    uint16_t YResolution = 0;
    uint8_t rest[234] = {};
};
#pragma pack(pop)
static_assert(sizeof(ModeInfoBlock) == 256, "the ModeInfoBlock is 256 bytes");
static_assert(offsetof(ModeInfoBlock, WinGranularity) == 4 && offsetof(ModeInfoBlock, WinASegment) == 8 &&
                  offsetof(ModeInfoBlock, WinFuncPtr) == 12 && offsetof(ModeInfoBlock, BytesPerScanLine) == 16 &&
                  offsetof(ModeInfoBlock, YResolution) == 20,
              "the fields sit where VBE 4F01h puts them");

struct AdapterState {
    ModeInfoBlock display_mode;
    uint16_t window_number = 0;      // 0 window A, 1 window B
    uint16_t window_segment = 0xA000;
    int16_t x_offset = 0;            // bytes; negative when the picture is wider than the screen
    int16_t y_offset = 0;            // rows
    uint16_t line_bytes = 0;         // bytes of each picture line that reach the screen
    std::vector<uint8_t> line_buf;   // one finished picture line (three bytes a pixel in true colour)

    // A paragraph-aligned block in machine memory for the tables a BIOS call reads or
    // fills through ES (the DAC table, the 4F01h record); 0 until first needed.
    uint16_t bios_segment = 0;

    // Transfers into display memory, counted so that the -b choice can be checked.
    uint64_t byte_moves = 0;
    uint64_t word_moves = 0;
};

}  // namespace torvo
