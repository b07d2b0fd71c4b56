// Runs the decoder over a whole stream in-process, the way the frame loop does, and
// collects the luma of every picture that reaches the output, in display order.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "mpeg/decode/decode.h"
#include "mpeg/player/console.h"
#include "mpeg/stream/bitreader.h"
#include "mpeg/stream/headers.h"
#include "tests/mpeg_stream/stream_harness.h"

namespace decode_test {

constexpr uint8_t kMissing = 0x40;  // rows a picture did not complete, as the raw file pads them

struct DecodedRun {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> pictures;  // width x height luma each
    std::vector<std::vector<bool>> rows_done;    // per picture, per line: output or not
    std::string out, err;
    bool fatal = false;
    std::string fatal_message;
    int workers = 0;              // the machine's worker threads
    int pictures_on_workers = 0;  // pictures whose slices the workers decoded
    int pictures_ahead = 0;       // of them decoded with the picture before
};

struct DecodeOptions {
    int quiet = 0;
    int verbose = 0;
    bool nul_device = false;  // the lines go nowhere, as with the raw file on the NUL device
    int threads = 0;          // the machine's worker threads (0: every core)
};

inline DecodedRun decode_stream(const std::vector<uint8_t>& bytes, DecodeOptions o = {}) {
    DecodedRun run;
    torvo_test::StreamHarness h(bytes, o.threads);
    torvo::Context& c = h.c;
    c.settings.quiet = int16_t(o.quiet);
    c.settings.verbose = int16_t(o.quiet ? 0 : o.verbose);
    c.settings.screen_only = 1;  // no raw file: the rows are taken by the observer below
    c.settings.adapter = torvo::Adapter::none;
    c.output.discard = o.nul_device;
    auto new_picture = [&] {
        run.pictures.emplace_back(size_t(run.width) * size_t(run.height), kMissing);
        run.rows_done.emplace_back(size_t(run.height), false);
    };
    c.decoder.row_observer = [&](torvo::Context& cc, int row_y, int nlines) {
        const auto& d = cc.decoder;
        const bool b = cc.stream.stream_params.pict_type == 3;
        for (int k = 0; k < nlines && row_y + k < run.height; ++k) {
            const uint8_t* src = b ? d.row_buf_y + size_t(k) * size_t(d.coded_width)
                                   : d.old_ref.y + size_t(row_y + k) * size_t(d.coded_width);
            std::copy(src, src + run.width,
                      run.pictures.back().begin() + long(row_y + k) * run.width);
            run.rows_done.back()[size_t(row_y + k)] = true;
        }
    };
    try {
        torvo::initbits(c);
        torvo::init_idct(c);
        while (torvo::get_header(c)) {
            if (c.decoder.first_picture) {
                torvo::init_frame_stores(c);
                run.width = c.stream.stream_params.horizontal_size;
                run.height = c.stream.stream_params.vertical_size;
            } else {
                new_picture();
            }
            torvo::start_picture(c);
            c.decoder.first_picture = 0;
        }
        if (!c.decoder.first_picture) {
            new_picture();
            torvo::flush_last_anchor(c);
        }
    } catch (const torvo::FatalError& e) {
        run.fatal = true;
        run.fatal_message = e.message;
    }
    // A slot that received no row is no picture of the output (a skipped picture, or the
    // stream ended before the next picture finished a row); the raw file pads none for it.
    for (size_t k = run.rows_done.size(); k-- > 0;) {
        if (std::find(run.rows_done[k].begin(), run.rows_done[k].end(), true) != run.rows_done[k].end())
            continue;
        run.pictures.erase(run.pictures.begin() + long(k));
        run.rows_done.erase(run.rows_done.begin() + long(k));
    }
    run.out = h.console.out();
    run.err = h.console.err();
    run.workers = h.machine.worker_count();
    run.pictures_on_workers = c.decoder.pictures_on_workers;
    run.pictures_ahead = c.decoder.pictures_ahead;
    return run;
}

inline std::vector<uint8_t> read_gzip(const std::string& path) {
    std::vector<uint8_t> data;
    std::string command = "gzip -dc '" + path + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) data.insert(data.end(), buf, buf + n);
    pclose(p);
    return data;
}

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

inline double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

}  // namespace decode_test
