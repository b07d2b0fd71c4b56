/*
 * Gives tests two ways to drive the player. The constructor sets up a lasting machine, context and
 * buffers, on which a test calls single player functions and reads the console text back through
 * output(). run() instead plays a whole command line on a separate machine that records its
 * screens as image files, then reduces each screen to a palette index and a corner flag. The two
 * ways share the scratch directory but not their captured output. red_spec() and shown() belong to
 * the second: one makes frames recognisable by their red level, the other condenses the recorded
 * indices into the order of frames.
 */
#include "tests/flicka/harness.h"
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "avi/flicka.h"
#include "doslib/library.h"
#include "pc/video/video.h"
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"

namespace flicka_test {

// The order matters: the machine needs the descriptor of out_, and the context is built on the
// machine.
Harness::Harness(pc::MachineConfig config) {
    out_ = std::tmpfile();
    config = test_support::headless(config);
    config.out_fd = fileno(out_);
    machine_ = std::make_unique<pc::VirtualPc>(config);
    ctx_ = std::make_unique<flicka::Context>(*machine_);
    // One zeroed block is cut into three. It must have its full size before the pointers are
    // taken, and resizing it later could leave them dangling.
    buffers_.assign(flicka::kFrameBufferSize + flicka::kIndexBufferSize + flicka::kPaletteBufferSize, 0);
    auto& p = ctx_->player;
    p.frame_buffer = buffers_.data();
    p.index_buffer = p.frame_buffer + flicka::kFrameBufferSize;
    p.palette_buffer = p.index_buffer + flicka::kIndexBufferSize;
}

// Takes down in reverse: the context refers to the machine, and the machine holds the descriptor
// of out_.
Harness::~Harness() {
    ctx_.reset();
    machine_.reset();
    std::fclose(out_);
}

std::string Harness::write(const std::string& name, const avi_writer::Bytes& bytes) {
    avi_writer::write_file(path(name), bytes);
    return path(name);
}

std::string Harness::dos_path(const std::string& name) const {
    std::string p = path(name);
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

void Harness::command_line(const std::vector<std::string>& words) {
    std::vector<std::string> args{"flicka"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // Pointers are taken once args is complete, because a growing vector moves its strings. They
    // end with this function.
    for (auto& a : args) argv.push_back(a.data());
    machine_->dos().set_command_line(int(argv.size()), argv.data());
}

void Harness::open(const std::string& name) {
    auto& p = ctx_->player;
    p.file_handle = doslib::open_file(ctx_->lib, path(name).c_str());
    p.frame_cursor.file_size = doslib::seek_end(ctx_->lib, p.file_handle);
}

std::string Harness::output() {
    std::fflush(out_);
    std::string text;
    char buf[4096];
    std::rewind(out_);
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out_)) > 0) text.append(buf, n);
    // The machine writes through the same descriptor, so the rewind moved its write position too;
    // without this seek its next output would overwrite the start.
    std::fseek(out_, 0, SEEK_END);
    return text;
}

namespace {

// A recorded P6 screen: the red component at the centre (as a palette index of
// red_spec) and whether anything is lit in the 40x8 top-left corner.
bool read_screen(const std::string& path, int& picture, bool& numbered) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Takes just the one whitespace byte after maxval; skipping more could swallow pixel bytes
    // that look like blanks.
    in.get();
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    if (!in || magic != "P6") return false;
    auto at = [&](int x, int y) { return rgb.data() + (size_t(y) * width + x) * 3; };
    // Undoes the 16 * i of red_spec: red 48 gives 3, and low bits that differ, as in 51, do not
    // matter.
    picture = at(width / 2, height / 2)[0] >> 4;
    numbered = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x)
            if (at(x, y)[0] | at(x, y)[1] | at(x, y)[2]) numbered = true;
    return true;
}

}  // namespace

Harness::Run Harness::run(const std::vector<std::string>& words, pc::MachineConfig config) {
    std::string rec = path("rec");
    // A second run on the same harness must not find the screens of the first.
    std::filesystem::remove_all(rec);
    std::filesystem::create_directory(rec);
    std::FILE* out = std::tmpfile();
    config = test_support::headless(config);
    config.out_fd = fileno(out);
    config.record_dir = rec;
    Run result;
    {
        pc::VirtualPc m(config);
        std::vector<std::string> args{"flicka"};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        result.code = flicka::run(int(argv.size()), argv.data(), m);
        // Read before shutdown, so it tells the mode the program itself left behind.
        result.graphics_at_end = m.video().graphics();
        m.shutdown();
    }
    std::fflush(out);
    std::rewind(out);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) result.output.append(buf, n);
    std::fclose(out);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(rec)) files.push_back(e.path().string());
    // Directory order is unspecified; the pictures are in playing order only if the file names
    // sort that way.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        int picture = 0;
        bool numbered = false;
        // An unreadable screen is left out of both vectors, so equal indices still mean the same
        // screen.
        if (!read_screen(f, picture, numbered)) continue;
        result.pictures.push_back(picture);
        result.numbered.push_back(numbered);
    }
    return result;
}

// Black screens are dropped wherever they occur: 0 1 1 0 1 2 becomes 1 2.
std::vector<int> shown(const Harness::Run& r) {
    std::vector<int> out;
    for (int p : r.pictures)
        if (p != 0 && (out.empty() || out.back() != p)) out.push_back(p);
    return out;
}

// Frame k uses entry k + 1, so up to 15 frames stay within the red entries.
avi_writer::AviSpec red_spec(int width, int height, int count) {
    avi_writer::AviSpec spec = dib_spec(width, height, count);
    spec.video.palette.resize(256);
    for (int i = 0; i < 16; ++i) spec.video.palette[i] = {uint8_t(16 * i), 0, 0};
    return spec;
}

avi_writer::AviSpec dib_spec(int width, int height, int count) {
    avi_writer::AviSpec spec;
    spec.video.width = width;
    spec.video.height = height;
    // DIB rows are padded to a multiple of four bytes: a width of 321 takes 324.
    size_t stride = size_t((width + 3) & ~3);
    for (int k = 0; k < count; ++k)
        spec.chunks.push_back({"00db", avi_writer::Bytes(stride * size_t(height), uint8_t(k + 1))});
    return spec;
}

}  // namespace flicka_test
