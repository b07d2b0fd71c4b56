// Builds RIFF "AVI " files for tests: avih, a "vids" stream (BITMAPINFOHEADER of any
// compression and depth, palette, top-down height), an optional "auds" stream, a movi
// list of caller-given chunks (optionally grouped in "rec " lists), JUNK chunks, an idx1
// with relative or absolute offsets (or none), and an optional comment block after the
// video format chunk. The layout of what was built comes back with the bytes, so tests
// can check positions or damage the file on purpose.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace avi_writer {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    std::string id;  // four characters: "00db", "00dc", "00pc", "01wb", ...
    Bytes data;
    uint32_t index_flags = 0x10;  // idx1 dwFlags (10h: key frame)
};

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

struct VideoFormat {
    int32_t width = 8;
    int32_t height = 4;       // positive; see top_down
    bool top_down = false;    // store biHeight negated
    uint16_t planes = 1;
    uint16_t bit_count = 8;
    uint32_t compression = 0;          // 0 DIB, 1 RLE8, or a four-character code (fourcc())
    std::string handler = "DIB ";      // strh fccHandler
    uint32_t stream_flags = 0;         // strh dwFlags (10000h: palette changes)
    std::vector<Rgb> palette;          // entries written after the header; empty: 256 grey
    uint32_t clr_used = 0;             // biClrUsed
    uint32_t bi_size = 40;             // biSize; bytes past 40 are written as zeros
};

enum class Index { kNone, kRelative, kAbsolute };

struct AviSpec {
    uint32_t micro_sec_per_frame = 66666;
    std::optional<uint32_t> length;  // strh dwLength; default: the number of "00" chunks
    VideoFormat video;
    bool audio = false;              // a second strl with an "auds" stream (8-bit mono PCM)
    std::vector<Chunk> chunks;       // the movi list's chunks, in file order
    int rec_size = 0;                // >0: group that many chunks per "rec " list
    Index index = Index::kRelative;
    uint32_t junk_after_headers = 0; // >0: a JUNK chunk of that data size between hdrl and movi
    std::optional<Bytes> comment;    // a ptxt chunk right after the video strf
    // Padding chunk in front of the comment: -1 pads the block to whole 2048-byte sectors
    // as REMARQ does, 0 writes none, n > 0 writes a JUNK chunk of n data bytes.
    int comment_junk = -1;
};

// Positions in the built file (file offsets of the chunk ids).
struct Layout {
    uint32_t hdrl_list = 12;
    uint32_t avih = 24;
    uint32_t video_strl = 0;      // "LIST" of the video stream
    uint32_t vids = 0;            // the fccType "vids" (strh data)
    uint32_t strf = 0;            // "strf" of the video stream
    uint32_t insert_point = 0;    // the first byte after the video strf chunk
    uint32_t comment_block = 0;   // where the comment block starts (0: none)
    uint32_t comment_text = 0;    // the first text byte of ptxt (0: none)
    uint32_t movi_list = 0;       // "LIST" of the movi list
    uint32_t movi = 0;            // the list type "movi"
    uint32_t idx1 = 0;            // "idx1" (0: none)
    std::vector<uint32_t> chunk_positions;  // each movi chunk's id, in order
};

struct Built {
    Bytes bytes;
    Layout layout;
};

uint32_t fourcc(const char* four);
Built build(const AviSpec& spec);
Bytes comment_block(const Bytes& text, int junk = -1);  // as placed by build()

// Little-endian access for tests that read or patch a built file.
uint32_t get32(const Bytes& b, size_t at);
void put32(Bytes& b, size_t at, uint32_t v);

// Writes bytes to a file; throws std::runtime_error on failure.
void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);

}  // namespace avi_writer
