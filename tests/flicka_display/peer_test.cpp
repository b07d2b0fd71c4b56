// Flicka's pictures against ffmpeg's decode of the same files: the frames recorded in the
// 640x480 mode equal ffmpeg's frames (through the 6-bit DAC) inside the picture area, and
// the 320x200 mode shows the same frames with its rows dropped. The reference hashes were
// made by peer/make_reference.sh, so no peer program is needed here.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include "avi/flicka.h"
#include "tests/flicka_display/peer_fixtures.h"
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"

namespace {

namespace fs = std::filesystem;
using Frame = std::vector<uint8_t>;  // rgb24, rows top first

struct Reference {
    int width = 0, height = 0;
    bool upside_down = false;
    std::vector<uint64_t> hashes;
};

std::map<std::string, Reference> load_reference() {
    std::map<std::string, Reference> out;
    std::ifstream in(FLICKA_PEER_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, hash;
        Reference r;
        int flip;
        words >> name >> r.width >> r.height >> flip;
        r.upside_down = flip != 0;
        while (words >> hash) r.hashes.push_back(std::stoull(hash, nullptr, 16));
        out[name] = r;
    }
    return out;
}

uint64_t fnv(const Frame& f) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : f) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Screen read_ppm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval;
    Screen s;
    in >> magic >> s.width >> s.height >> maxval;
    in.get();
    s.rgb.resize(size_t(s.width) * s.height * 3);
    in.read(reinterpret_cast<char*>(s.rgb.data()), std::streamsize(s.rgb.size()));
    return s;
}

// The picture area of each recorded screen, screen rows given top first.
std::vector<Frame> crops(const fs::path& dir, int left, int width, const std::vector<int>& rows) {
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".ppm") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Frame> out;
    for (auto& f : files) {
        Screen s = read_ppm(f);
        Frame c;
        for (int row : rows) {
            auto at = s.rgb.begin() + (ptrdiff_t(row) * s.width + left) * 3;
            c.insert(c.end(), at, at + width * 3);
        }
        if (out.empty() || out.back() != c) out.push_back(std::move(c));
    }
    return out;
}

class Peer : public testing::Test {
protected:
    fs::path play(const std::string& file, const char* mode, uint32_t granularity_kb = 64) {
        fs::path rec = dir_ / (file + mode + std::to_string(granularity_kb));
        fs::create_directories(rec);
        pc::MachineConfig config = test_support::headless();
        config.vesa_granularity_kb = granularity_kb;
        config.record_dir = rec.string();
        // A relative name: the option search covers the file name too, and a directory
        // such as /tmp/flicka... would read as -F.
        fs::path was = fs::current_path();
        fs::current_path(dir_);
        std::vector<std::string> args{"flicka", file, mode, "-L1", "-D"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        pc::VirtualPc machine(config);
        EXPECT_EQ(flicka::run(int(argv.size()), argv.data(), machine), 0) << file << " " << mode;
        machine.shutdown();
        fs::current_path(was);
        return rec;
    }

    test_support::ScratchDir scratch_{"flicka_peer"};
    fs::path dir_ = scratch_.path;
};

TEST_F(Peer, FramesMatchTheReferenceDecodeInBothModes) {
    auto reference = load_reference();
    ASSERT_FALSE(reference.empty()) << "no reference data";
    for (const auto& file : flicka_test::peer_files()) {
        SCOPED_TRACE(file.name);
        ASSERT_EQ(reference.count(file.name), 1u);
        const Reference& ref = reference[file.name];
        avi_writer::write_file((dir_ / file.name).string(), avi_writer::build(file.spec).bytes);
        int w = ref.width, h = ref.height;

        // 640x480: bottom row 239 + h/2, left column 320 - w/2.
        int bottom = 239 + h / 2;
        std::vector<int> rows;
        for (int i = 0; i < h; ++i) rows.push_back(ref.upside_down ? bottom - i : bottom - h + 1 + i);
        auto recorded = crops(play(file.name, "-M2"), 320 - w / 2, w, rows);
        // Every reference frame is shown, in order. (A screen can also be recorded while
        // a frame is being drawn, at a window move; those states lie between them.)
        std::vector<Frame> shown;
        size_t next = 0;
        for (auto& f : recorded)
            if (next < ref.hashes.size() && fnv(f) == ref.hashes[next]) {
                shown.push_back(f);
                ++next;
            }
        EXPECT_EQ(next, ref.hashes.size()) << "reference frame " << next << " never shown as decoded";
        if (shown.empty()) continue;
        if (w > 320 || h > 240) continue;

        // 320x200: the same frames, with one picture row in six left out.
        bool video1 = file.spec.video.compression == avi_writer::fourcc("CRAM");
        int phase = (h - 2) % 6, shown_height = h - (h - 2) / 6;
        int row = 99 + shown_height / 2;
        std::vector<int> kept, screen_rows;  // picture rows (0 at the bottom) and their screen rows
        for (int r = 0; r < h; ++r) {
            bool drop = video1 ? (phase + r + 1) % 6 == 0 : r > 0 && (phase + r) % 6 == 0;
            if (drop) continue;
            kept.push_back(r);
            screen_rows.push_back(row--);
        }
        std::reverse(kept.begin(), kept.end());
        std::reverse(screen_rows.begin(), screen_rows.end());
        std::vector<Frame> expected;
        for (auto& f : shown) {
            Frame e;
            for (int r : kept) {
                int crop_row = ref.upside_down ? r : h - 1 - r;  // the M2 crop holds screen rows top first
                e.insert(e.end(), f.begin() + ptrdiff_t(crop_row) * w * 3, f.begin() + ptrdiff_t(crop_row + 1) * w * 3);
            }
            expected.push_back(std::move(e));
        }
        auto small = crops(play(file.name, "-M1"), 160 - w / 2, w, screen_rows);
        size_t found = 0;
        for (auto& f : small)
            if (found < expected.size() && f == expected[found]) ++found;
        EXPECT_EQ(found, expected.size()) << "320x200 frame " << found << " is not the 640x480 one with rows dropped";
    }
}

// A VESA BIOS whose window moves in smaller steps than 64 KB gets the same positions in its
// own units: every screen recorded is the same as with 64 KB steps.
TEST_F(Peer, SvgaScreensAreTheSameAtEveryWindowGranularity) {
    for (const auto& file : flicka_test::peer_files()) {
        SCOPED_TRACE(file.name);
        avi_writer::write_file((dir_ / file.name).string(), avi_writer::build(file.spec).bytes);
        std::vector<int> every_row(480);
        for (int i = 0; i < 480; ++i) every_row[size_t(i)] = i;
        const auto whole = crops(play(file.name, "-M2"), 0, 640, every_row);
        ASSERT_FALSE(whole.empty());
        for (uint32_t kb : {1u, 4u, 16u, 32u})
            EXPECT_TRUE(crops(play(file.name, "-M2", kb), 0, 640, every_row) == whole) << kb << " KB steps";
    }
}

}  // namespace
