// Flicka's frame timing on the real clock: a 15 fps file (160x120 DIB, from XMS, in the
// 320x200 mode) played headless for the given seconds through the player's own
// sequencer, wait and decoder. Reports the error of each wait's end against the
// period (311 timer units of 256 / 1,193,182 s), the same for the end of each drawing
// (which first waits for a retrace), and the CPU time used; checks the goals (the worst
// frame-time error under 2 ms, under 10% of one core) and exits 1 when one is missed.
#include <sys/resource.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>
#include "avi/context.h"
#include "avi/player/draw.h"
#include "avi/player/player.h"
#include "tests/support/avi_writer.h"
#include "pc/virtual_pc.h"

namespace {

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double cpu_s() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Prints the errors against the period; returns the worst, in ms (infinite with no frames).
double report(const char* what, const std::vector<double>& stamps, double period) {
    std::vector<double> errors;
    for (size_t i = 1; i < stamps.size(); ++i) errors.push_back(std::abs(stamps[i] - stamps[i - 1] - period) * 1000);
    if (errors.empty()) return HUGE_VAL;
    std::sort(errors.begin(), errors.end());
    double mean = 0;
    for (double e : errors) mean += e;
    mean /= double(errors.size());
    std::printf("%-22s mean %.3f ms, median %.3f ms, p99 %.3f ms, worst %.3f ms over %zu frames\n", what, mean,
                errors[errors.size() / 2], errors[size_t(0.99 * double(errors.size() - 1))], errors.back(),
                errors.size());
    return errors.back();
}

bool goal(const char* what, double value, double limit, const char* unit) {
    bool pass = value < limit;
    std::printf("%-22s %.3f %s, goal < %g %s %s\n", what, value, unit, limit, unit, pass ? "PASS" : "FAIL");
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::string dir = std::filesystem::temp_directory_path() / "flicka_timing";
    std::filesystem::create_directories(dir);
    avi_writer::AviSpec spec;
    spec.micro_sec_per_frame = 66666;
    spec.video.width = 160;
    spec.video.height = 120;
    for (int k = 0; k < 60; ++k) {
        avi_writer::Bytes frame(160 * 120);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t((i % 160 + 3 * k) / 10);
        spec.chunks.push_back({"00db", frame});
    }
    avi_writer::write_file(dir + "/CLIP.AVI", avi_writer::build(spec).bytes);
    std::filesystem::current_path(dir);  // a relative name: '/' would start an option

    pc::MachineConfig config;
    config.headless = true;
    pc::VirtualPc machine(config);
    std::string a0 = "flicka", a1 = "CLIP";
    char* args[] = {a0.data(), a1.data()};
    machine.dos().set_command_line(2, args);
    flicka::Context ctx(machine);
    if (!flicka::start_up(ctx)) return 1;
    flicka::prepare_file(ctx);
    if (ctx.lib.status != 0) return 1;
    flicka::start_file(ctx);
    flicka::load_frames_to_xms(ctx);
    std::printf("period                 %u units, %.3f ms; frames %s\n", ctx.player.frame_period,
                ctx.player.frame_period * 256 / 1193.182, ctx.player.xms.frames_in_xms ? "in XMS" : "from disk");

    // The loop of play_file, with the moments each wait and each drawing ended.
    std::vector<double> waited, drawn;
    double cpu0 = cpu_s(), t0 = now_s();
    ctx.player.skip_next_wait = true;
    while (now_s() - t0 < seconds && flicka::next_frame(ctx)) {
        flicka::read_frame(ctx);
        flicka::wait_frame_time(ctx);
        waited.push_back(now_s());
        flicka::draw_frame(ctx);
        drawn.push_back(now_s());
        ++ctx.player.frame_number;
        flicka::poll_controls(ctx);
        if (ctx.lib.status != 0) break;
    }
    double wall = now_s() - t0, cpu = cpu_s() - cpu0;
    double period = ctx.player.frame_period * 256 / 1193182.0;
    waited.erase(waited.begin());  // the first frame is shown at once
    drawn.erase(drawn.begin());
    double worst = report("frame-time error", waited, period);
    report("shown after retrace", drawn, period);
    std::printf("CPU time               %.3f s of %.3f s (%.1f%% of one core)\n", cpu, wall, 100 * cpu / wall);
    bool pass = goal("worst frame-time error", worst, 2.0, "ms");
    pass = goal("CPU of one core", 100 * cpu / wall, 10.0, "%") && pass;
    flicka::end_of_run(ctx);
    machine.shutdown();
    std::filesystem::remove_all(dir);
    return pass ? 0 : 1;
}
