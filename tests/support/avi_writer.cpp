/*
 * Assembles an AVI file in memory by appending to one byte vector; list and RIFF sizes go in as 0
 * and are patched once their content is complete. The build runs in file order: headers, optional
 * junk, movi list, index. Offsets for the Layout are taken from the vector's size as each piece is
 * added, so moving an append means checking the notes beside it. The index follows the movi list
 * because it uses the chunk positions recorded there.
 */
#include "tests/support/avi_writer.h"
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace avi_writer {

namespace {

void add32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void add16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void add_id(Bytes& b, const std::string& id) {
    if (id.size() != 4) throw std::invalid_argument("chunk id must have four characters: " + id);
    b.insert(b.end(), id.begin(), id.end());
}
// A chunk: id, size, data, pad byte for odd sizes.
void add_chunk(Bytes& b, const std::string& id, const Bytes& data) {
    add_id(b, id);
    add32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
}
// Starts a LIST; returns the position of its size field for close_list.
size_t open_list(Bytes& b, const std::string& type) {
    add_id(b, "LIST");
    size_t at = b.size();
    add32(b, 0);
    add_id(b, type);
    return at;
}
// The size covers everything after the size field, including the four-byte list type. Call this
// while the list's content is still the end of b, inner lists before outer ones.
void close_list(Bytes& b, size_t size_at) { put32(b, size_at, uint32_t(b.size() - size_at - 4)); }

// Any chunk of stream 00 counts, whatever its type code, so 00pc adds to the count just as 00db
// does.
bool is_video(const Chunk& c) { return c.id.size() == 4 && c.id[0] == '0' && c.id[1] == '0'; }

Bytes stream_header(const char* type, const std::string& handler, uint32_t flags, uint32_t scale,
                    uint32_t rate, uint32_t length, uint32_t sample_size, int32_t w, int32_t h) {
    Bytes s;
    add_id(s, type);
    add_id(s, handler);
    add32(s, flags);
    add16(s, 0);  // wPriority
    add16(s, 0);  // wLanguage
    add32(s, 0);  // dwInitialFrames
    add32(s, scale);
    add32(s, rate);
    add32(s, 0);  // dwStart
    add32(s, length);
    add32(s, 0);  // dwSuggestedBufferSize
    add32(s, 0xFFFFFFFF);  // dwQuality
    add32(s, sample_size);
    add16(s, 0);
    add16(s, 0);
    add16(s, uint16_t(w));
    add16(s, uint16_t(h));
    return s;
}

Bytes video_format(const VideoFormat& v) {
    Bytes f;
    // Bytes per row, rounded up to a multiple of 4: 5 pixels of 8 bits take 8 bytes.
    uint32_t stride = (uint32_t(v.width) * v.bit_count / 8 + 3) & ~3u;
    add32(f, v.bi_size);
    add32(f, uint32_t(v.width));
    add32(f, uint32_t(v.top_down ? -v.height : v.height));
    add16(f, v.planes);
    add16(f, v.bit_count);
    add32(f, v.compression);
    add32(f, stride * uint32_t(v.height));  // biSizeImage
    add32(f, 0);
    add32(f, 0);
    add32(f, v.clr_used);
    add32(f, 0);
    // The extra header bytes go before the palette, so the palette starts at bi_size. A bi_size
    // below 40 changes only the stored field, since the 40 bytes above are written regardless.
    if (v.bi_size > 40) f.resize(f.size() + (v.bi_size - 40), 0);
    if (v.palette.empty()) {
        for (int i = 0; i < 256; ++i) f.insert(f.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    } else {
        for (const Rgb& c : v.palette) f.insert(f.end(), {c.blue, c.green, c.red, 0});
    }
    return f;
}

Bytes audio_format() {
    Bytes f;
    add16(f, 1);      // PCM
    add16(f, 1);      // mono
    add32(f, 11025);  // samples per second
    add32(f, 11025);  // bytes per second
    add16(f, 1);      // block align
    add16(f, 8);      // bits per sample
    add16(f, 0);      // cbSize
    return f;
}

}  // namespace

// The first character becomes the lowest byte, so the value written by add32 spells the code in
// reading order.
uint32_t fourcc(const char* four) {
    return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
           uint32_t(uint8_t(four[3])) << 24;
}

uint32_t get32(const Bytes& b, size_t at) {
    if (at + 4 > b.size()) throw std::out_of_range("get32 past the end");
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Overwrites four existing bytes and never grows the vector, which is why open_list reserves the
// field first.
void put32(Bytes& b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) throw std::out_of_range("put32 past the end");
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

Bytes comment_block(const Bytes& text, int junk) {
    Bytes padded = text;
    if (padded.size() & 1) padded.push_back(' ');
    uint32_t t = uint32_t(padded.size());
    uint32_t j = 0;
    if (junk < 0) {
        // Fills up to a multiple of 2048, counting the 8-byte ptxt header. Text of 100 bytes needs
        // 1940 more: a JUNK header and 1932 zeros.
        uint32_t r = (2048 - (t + 8) % 2048) % 2048;
        // A JUNK chunk takes at least 8 bytes, so a smaller remainder grows by a whole sector:
        // 2036 text bytes leave 4, which becomes 2052 and a block of 4096.
        j = r == 0 ? 0 : r < 8 ? r + 2048 : r;
    } else if (junk > 0) {
        // From here j is the size of the whole JUNK chunk with its header, as in the branch above.
        j = uint32_t(junk) + 8;
    }
    Bytes b;
    if (j != 0) {
        add_id(b, "JUNK");
        add32(b, j - 8);
        b.resize(b.size() + (j - 8), 0);
    }
    add_id(b, "ptxt");
    add32(b, t);
    b.insert(b.end(), padded.begin(), padded.end());
    return b;
}

Built build(const AviSpec& spec) {
    Built out;
    Bytes& b = out.bytes;
    Layout& L = out.layout;
    const VideoFormat& v = spec.video;

    uint32_t frames = 0;
    for (const Chunk& c : spec.chunks) frames += is_video(c) ? 1 : 0;
    // An explicit length changes only the stream header; avih still gets the counted frames.
    uint32_t length = spec.length.value_or(frames);

    add_id(b, "RIFF");
    add32(b, 0);
    add_id(b, "AVI ");
    size_t hdrl = open_list(b, "hdrl");

    Bytes avih;
    add32(avih, spec.micro_sec_per_frame);
    add32(avih, 0);  // dwMaxBytesPerSec
    add32(avih, 0);  // dwPaddingGranularity
    add32(avih, spec.index == Index::kNone ? 0 : 0x10);  // AVIF_HASINDEX
    add32(avih, frames);
    add32(avih, 0);
    add32(avih, spec.audio ? 2 : 1);
    add32(avih, 0);
    add32(avih, uint32_t(v.width));
    add32(avih, uint32_t(v.height));
    for (int i = 0; i < 4; ++i) add32(avih, 0);
    add_chunk(b, "avih", avih);

    L.video_strl = uint32_t(b.size());
    size_t strl = open_list(b, "strl");
    // Steps over the strh id and size to the chunk's data, which begins with the type.
    L.vids = uint32_t(b.size() + 8);
    add_chunk(b, "strh",
              stream_header("vids", v.handler, v.stream_flags, spec.micro_sec_per_frame, 1000000, length, 0,
                            v.width, v.height));
    L.strf = uint32_t(b.size());
    add_chunk(b, "strf", video_format(v));
    L.insert_point = uint32_t(b.size());
    if (spec.comment) {
        Bytes block = comment_block(*spec.comment, spec.comment_junk);
        L.comment_block = uint32_t(b.size());
        // The text ends the block, so its start is found by counting back its padded size,
        // whatever junk precedes it: 5 bytes of text count as 6.
        L.comment_text = uint32_t(b.size() + block.size() - ((spec.comment->size() + 1) & ~size_t(1)));
        b.insert(b.end(), block.begin(), block.end());
    }
    // Closed after the comment so that the stream list's size includes the comment block.
    close_list(b, strl);

    if (spec.audio) {
        size_t a = open_list(b, "strl");
        // Samples are 8-bit mono, so the data bytes of the 01 chunks are the stream length.
        uint32_t samples = 0;
        for (const Chunk& c : spec.chunks)
            if (c.id.size() == 4 && c.id[0] == '0' && c.id[1] == '1') samples += uint32_t(c.data.size());
        add_chunk(b, "strh", stream_header("auds", std::string("\0\0\0\0", 4), 0, 1, 11025, samples, 1, 0, 0));
        add_chunk(b, "strf", audio_format());
        close_list(b, a);
    }
    close_list(b, hdrl);

    if (spec.junk_after_headers > 0) add_chunk(b, "JUNK", Bytes(spec.junk_after_headers, 0));

    L.movi_list = uint32_t(b.size());
    size_t movi = open_list(b, "movi");
    // The type follows the four-byte size field; relative index offsets count from here, so
    // without rec lists the first chunk has offset 4.
    L.movi = uint32_t(movi + 4);
    size_t rec = 0;
    for (size_t i = 0; i < spec.chunks.size(); ++i) {
        if (spec.rec_size > 0 && i % size_t(spec.rec_size) == 0) rec = open_list(b, "rec ");
        L.chunk_positions.push_back(uint32_t(b.size()));
        add_chunk(b, spec.chunks[i].id, spec.chunks[i].data);
        // The final group may be short: five chunks with rec_size 2 give lists of 2, 2 and 1.
        bool last_of_rec = spec.rec_size > 0 && ((i + 1) % size_t(spec.rec_size) == 0 || i + 1 == spec.chunks.size());
        if (last_of_rec) close_list(b, rec);
    }
    close_list(b, movi);

    if (spec.index != Index::kNone) {
        Bytes idx;
        for (size_t i = 0; i < spec.chunks.size(); ++i) {
            add_id(idx, spec.chunks[i].id);
            add32(idx, spec.chunks[i].index_flags);
            uint32_t at = L.chunk_positions[i];
            add32(idx, spec.index == Index::kAbsolute ? at : at - L.movi);
            // The data size alone, without the chunk header or pad byte.
            add32(idx, uint32_t(spec.chunks[i].data.size()));
        }
        L.idx1 = uint32_t(b.size());
        add_chunk(b, "idx1", idx);
    }
    // The RIFF size leaves out its own id and size field, and can be known only after the index is
    // in place.
    put32(b, 4, uint32_t(b.size() - 8));
    return out;
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

Bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace avi_writer
