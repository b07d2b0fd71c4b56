#include "tests/flicka/harness.h"
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include "doslib/library.h"

namespace flicka_test {

Harness::Harness(pc::MachineConfig config) {
    char tmpl[] = "/tmp/flicka_test_XXXXXX";
    dir_ = mkdtemp(tmpl);
    out_ = std::tmpfile();
    config.headless = true;
    config.virtual_clock = true;
    config.out_fd = fileno(out_);
    machine_ = std::make_unique<pc::Machine>(config);
    ctx_ = std::make_unique<flicka::Context>(*machine_);
    buffers_.assign(flicka::kFrameBufferSize + flicka::kIndexBufferSize + flicka::kPaletteBufferSize, 0);
    auto& p = ctx_->player;
    p.frame_buffer = buffers_.data();
    p.index_buffer = p.frame_buffer + flicka::kFrameBufferSize;
    p.palette_buffer = p.index_buffer + flicka::kIndexBufferSize;
}

Harness::~Harness() {
    ctx_.reset();
    machine_.reset();
    std::fclose(out_);
    std::filesystem::remove_all(dir_);
}

std::string Harness::write(const std::string& name, const avi_writer::Bytes& bytes) {
    avi_writer::write_file(path(name), bytes);
    return path(name);
}

void Harness::command_line(const std::vector<std::string>& words) {
    std::vector<std::string> args{"flicka"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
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
    std::fseek(out_, 0, SEEK_END);
    return text;
}

avi_writer::AviSpec dib_spec(int width, int height, int count) {
    avi_writer::AviSpec spec;
    spec.video.width = width;
    spec.video.height = height;
    size_t stride = size_t((width + 3) & ~3);
    for (int k = 0; k < count; ++k)
        spec.chunks.push_back({"00db", avi_writer::Bytes(stride * size_t(height), uint8_t(k + 1))});
    return spec;
}

}  // namespace flicka_test
