// Writes the AVI seeds of the Flicka and REMARQ fuzz targets into fuzz/corpus/ (run it with
// the source tree as its argument after changing a seed): small DIB, RLE8 and Video 1 files
// with either index kind, none, "rec " lists, an audio stream, JUNK, a comment block and a
// frame larger than the 320x200 mode. Each target's option bytes go in front.
#include <cstdio>
#include <string>
#include "tests/support/avi_encoders.h"
#include "tests/support/avi_writer.h"

namespace {

using avi_encoders::Picture;
using avi_writer::AviSpec;
using avi_writer::Bytes;

Picture picture(int width, int height, int frame) {
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * height)};
    const int block = width > 100 ? 100 : 4;  // few runs in a large picture keep its file small
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) p.pixels[size_t(r) * width + c] = uint8_t((r / block + c / block + frame) & 15);
    return p;
}

AviSpec base(int width, int height, uint32_t compression, const char* handler) {
    AviSpec s;
    s.video.width = width;
    s.video.height = height;
    s.video.compression = compression;
    s.video.handler = handler;
    for (int i = 0; i < 16; ++i) s.video.palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8)});
    s.video.clr_used = 16;
    return s;
}

// Frames of one kind: 0 DIB, 1 RLE8, 2 Video 1 (each after the first against the previous).
void add_frames(AviSpec& s, int kind, int count) {
    for (int f = 0; f < count; ++f) {
        Picture now = picture(s.video.width, s.video.height, f), before = picture(s.video.width, s.video.height, f - 1);
        const Picture* prev = f ? &before : nullptr;
        Bytes data = kind == 0 ? avi_encoders::encode_dib(now)
                   : kind == 1 ? avi_encoders::encode_rle8(now, prev)
                               : avi_encoders::encode_video1(now, prev);
        s.chunks.push_back({kind == 0 ? "00db" : "00dc", data, f ? 0u : 0x10u});
    }
}

struct Seed {
    std::string name;
    AviSpec spec;
    uint8_t play_options;  // see fuzz/flicka_play.cpp
};

std::vector<Seed> seeds() {
    std::vector<Seed> all;
    {
        AviSpec s = base(16, 8, 0, "DIB ");
        add_frames(s, 0, 3);
        all.push_back({"dib_relative", s, 64});
    }
    {
        AviSpec s = base(16, 8, 0, "DIB ");
        s.video.top_down = true;
        s.video.palette.clear();  // 256 grey entries
        s.video.clr_used = 0;
        s.junk_after_headers = 32;
        s.comment = Bytes{'a', ' ', 'n', 'o', 't', 'e', '\r', '\n', 'l', 'i', 'n', 'e', ' ', '2'};
        s.comment_junk = 0;
        add_frames(s, 0, 2);
        all.push_back({"dib_top_down_comment", s, 1 | 4 | 32});
    }
    {
        AviSpec s = base(16, 8, 1, "RLE ");
        s.index = avi_writer::Index::kAbsolute;
        add_frames(s, 1, 3);
        all.push_back({"rle8_absolute", s, 2 | 8 | 64});
    }
    {
        AviSpec s = base(400, 300, 1, "RLE ");
        add_frames(s, 1, 1);
        all.push_back({"rle8_large", s, 0});
    }
    {
        AviSpec s = base(16, 8, avi_writer::fourcc("CRAM"), "CRAM");
        s.audio = true;
        s.rec_size = 2;
        s.index = avi_writer::Index::kNone;
        add_frames(s, 2, 2);
        s.chunks.insert(s.chunks.begin() + 1, {"01wb", Bytes(20, 0x80)});
        s.chunks.push_back({"01wb", Bytes(20, 0x80)});
        all.push_back({"video1_rec_audio", s, 16 | 12 | 32});
    }
    return all;
}

void write(const std::string& path, const Bytes& prefix, const Bytes& bytes) {
    Bytes all = prefix;
    all.insert(all.end(), bytes.begin(), bytes.end());
    avi_writer::write_file(path, all);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_avi_seeds SOURCE_DIR\n");
        return 1;
    }
    const std::string corpus = std::string(argv[1]) + "/fuzz/corpus/";
    const Bytes text = {'S', 'e', 'e', 'n', ' ', 'a', 't', ' ', 'd', 'u', 's', 'k', '.', '\r', '\n'};
    for (const auto& seed : seeds()) {
        const Bytes avi = avi_writer::build(seed.spec).bytes;
        write(corpus + "flicka_play/" + seed.name, {seed.play_options}, avi);
        write(corpus + "flicka_listing/" + seed.name, {0}, avi);             // -H
        write(corpus + "flicka_listing/" + seed.name + "_comments", {1}, avi);  // -C
        write(corpus + "flicka_listing/" + seed.name + "_paged", {6}, avi);     // -H on a terminal
        write(corpus + "flicka_listing/" + seed.name + "_comments_paged", {7}, avi);
        Bytes prefix = {uint8_t(text.size()), 0};
        prefix.insert(prefix.end(), text.begin(), text.end());
        write(corpus + "remarq_rewrite/" + seed.name, prefix, avi);
    }
    return 0;
}
