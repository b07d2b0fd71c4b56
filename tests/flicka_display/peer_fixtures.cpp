#include "tests/flicka_display/peer_fixtures.h"
#include <random>
#include "tests/support/avi_encoders.h"

namespace flicka_test {

namespace {

using avi_encoders::Picture;

// Entry 0 is the only black, so the background takes it without changing a colour the
// picture uses; the other entries are spread over the colour cube.
std::vector<avi_writer::Rgb> peer_palette() {
    std::vector<avi_writer::Rgb> p(256);
    for (int i = 1; i < 256; ++i)
        p[size_t(i)] = {uint8_t(40 + (i * 37) % 216), uint8_t(8 + (i * 91) % 248), uint8_t(4 + (i * 53) % 252)};
    return p;
}

// Moving bands over noise, so every frame differs from the one before and runs of
// many lengths occur.
Picture frame_picture(int w, int h, int k, bool blocky) {
    std::mt19937 rng(uint32_t(1000 * k + w));
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h)};
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            int band = ((x + 7 * k) / 13 + r / 9) % 5;
            uint8_t v = band == 0 ? uint8_t(1 + rng() % 255) : uint8_t(1 + (band * 50 + r / 4 + k * 3) % 255);
            p.pixels[size_t(r) * w + x] = v;
        }
    if (blocky) {
        // One colour per 2x2 quarter of each 4x4 block, two in some: codable by Video 1.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                int qr = r / 2 * 2, qx = x / 2 * 2;
                uint8_t a = p.pixels[size_t(qr) * w + qx];
                uint8_t b = p.pixels[size_t(qr) * w + qx + 1];
                p.pixels[size_t(r) * w + x] = ((r + x + k) % 3 == 0) ? b : a;
            }
    }
    return p;
}

// Whole rows alone one, two and four at a time (deltas with dy 1, 2 and more); for Video
// 1 only whole blocks, so that every block stays codable.
void keep_region(Picture& p, const Picture& before, int k, bool blocky) {
    for (int r = 0; r < p.height; ++r) {
        bool row = (r / 4) % 7 == 3 || (!blocky && (r % 11 == 5 || r % 13 == 7 || r % 13 == 8));
        for (int x = 0; x < p.width; ++x)
            if (row || ((r / 8 + x / 8 + k) % 3) == 0) p.pixels[size_t(r) * p.width + x] = before.at(r, x);
    }
}

PeerFile make(const std::string& name, int w, int h, int frames, const char* kind, bool top_down = false,
              avi_writer::Index index = avi_writer::Index::kRelative) {
    PeerFile f{name, {}};
    avi_writer::AviSpec& s = f.spec;
    s.video.width = w;
    s.video.height = h;
    s.video.top_down = top_down;
    s.video.palette = peer_palette();
    s.index = index;
    std::string k = kind;
    bool video1 = k == "cram";
    if (k == "rle8") {
        s.video.compression = 1;
        s.video.handler = "RLE ";
    } else if (video1) {
        s.video.compression = avi_writer::fourcc("CRAM");
        s.video.handler = "CRAM";
    }
    Picture before;
    for (int i = 0; i < frames; ++i) {
        Picture p = frame_picture(w, h, i, video1);
        if (i > 0) keep_region(p, before, i, video1);
        avi_writer::Chunk c;
        if (k == "dib") c = {"00db", avi_encoders::encode_dib(p)};
        else if (k == "rle8") c = {"00dc", avi_encoders::encode_rle8(p, i ? &before : nullptr)};
        else c = {"00dc", avi_encoders::encode_video1(p, i ? &before : nullptr)};
        if (i == 0) c.index_flags = 0x10;
        else c.index_flags = 0;
        s.chunks.push_back(std::move(c));
        before = p;
    }
    return f;
}

}  // namespace

std::vector<PeerFile> peer_files() {
    // Interleaved audio chunks, grouped in "rec " lists, walked without an index.
    PeerFile interleaved = make("rlerec.avi", 100, 100, 3, "rle8", false, avi_writer::Index::kNone);
    interleaved.spec.audio = true;
    for (size_t i = interleaved.spec.chunks.size(); i > 0; --i)
        interleaved.spec.chunks.insert(interleaved.spec.chunks.begin() + ptrdiff_t(i), {"01wb", avi_writer::Bytes(441, 0x80)});
    interleaved.spec.rec_size = 2;
    PeerFile indexed_audio = make("cramwb.avi", 100, 100, 3, "cram");
    indexed_audio.spec.audio = true;
    indexed_audio.spec.chunks.insert(indexed_audio.spec.chunks.begin() + 1, {"01wb", avi_writer::Bytes(1001, 0x80)});
    return {
        interleaved,
        indexed_audio,
        make("dib100.avi", 100, 100, 3, "dib"),
        make("dib320.avi", 320, 240, 3, "dib", false, avi_writer::Index::kAbsolute),
        make("dibtop.avi", 100, 100, 2, "dib", true),
        make("rle320.avi", 320, 240, 4, "rle8"),
        make("rle164.avi", 164, 300, 3, "rle8", false, avi_writer::Index::kNone),
        make("rle640.avi", 640, 480, 3, "rle8"),
        make("cram164.avi", 164, 300, 4, "cram"),
        make("cram320.avi", 320, 240, 3, "cram", false, avi_writer::Index::kAbsolute),
        make("cram100.avi", 100, 100, 3, "cram"),
    };
}

}  // namespace flicka_test
