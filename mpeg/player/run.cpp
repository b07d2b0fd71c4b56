// TORVO's main flow: start-up, the raw-file test, the frame loop, teardown, and the one
// place where a fatal error ends the run.
#include <algorithm>
#include <cstring>
#include <memory>
#include "mpeg/audio/audio.h"
#include "mpeg/decode/decode.h"
#include "mpeg/output/output.h"
#include "mpeg/output/picture.h"
#include "mpeg/output/raw_playback.h"
#include "mpeg/output/raw_writer.h"
#include "mpeg/player/console.h"
#include "mpeg/player/input_kind.h"
#include "mpeg/player/options.h"
#include "mpeg/player/time.h"
#include "mpeg/stream/bitreader.h"
#include "mpeg/stream/headers.h"
#include "mpeg/torvo.h"

namespace torvo {

namespace {

void text_mode(Context& c) {
    pc::Regs r;
    r.ax = 0x0003;
    c.machine.int10(r);
    c.settings.display_active = false;
}

void close_input(Context& c) {
    if (c.stream.input_file < 0) return;
    c.machine.dos().close(uint16_t(c.stream.input_file));
    c.stream.input_file = -1;
}

void create_raw_file(Context& c) {
    const std::string& name = c.settings.output_name;
    // Creating the raw file truncates it: never the stream being decoded.
    if (c.machine.dos().same_file(uint16_t(c.stream.input_file), name.c_str()))
        fatal_error(c, "Couldn't create %s (it is the input file)\n", name.c_str());
    pc::DosResult r = c.machine.dos().create(name.c_str());
    if (!r.ok()) fatal_error(c, "Couldn't create %s\n", name.c_str());
    c.output.raw_file = int32_t(r.value);
    c.output.out_buf.clear();
    pc::DosResult info = c.machine.dos().device_info(uint16_t(r.value));
    c.output.discard = info.ok() && (info.value & pc::kNulDeviceBit);
}

// Returns normally at the end of the sequence or a key; every failure ends through
// fatal_error.
void decode_stream(Context& c) {
    Settings& s = c.settings;
    pc::Dos& dos = c.machine.dos();

    pc::DosResult opened = dos.open(s.input_name.c_str(), 0);
    if (!opened.ok()) fatal_error(c, "Input file %s not found\n", s.input_name.c_str());
    c.stream.input_file = int32_t(opened.value);

    uint8_t magic[6] = {};
    if (read_input_start(c, magic, sizeof magic) == sizeof magic && std::memcmp(magic, "mhwanh", 6) == 0) {
        // Playback reopens the file and seeks in it. A pipe is refused while it is still
        // open: reopening a named one would wait for ever for a writer that has gone.
        if (!dos.seek(uint16_t(c.stream.input_file), 0, 0).ok()) fatal_error(c, "Couldn't open input file\n");
        close_input(c);
        play_raw(c, s.input_name.c_str());
        return;
    }
    open_input_stream(c);
    initbits(c);
    init_idct(c);
    const int32_t start = time_hundredths(c);

    int16_t frame = 0;
    bool by_key = false;
    for (;;) {
        uint8_t key = 0;
        // An extended key delivers 00h first: no key yet; its second byte ends the loop.
        if (dos.direct_console_input(key) && key != 0) {
            by_key = true;
            break;
        }
        if (!get_header(c)) break;
        if (!s.quiet) out_printf(c, "Frame %4d (%c)\n", frame, "?IPBD???"[c.stream.stream_params.pict_type & 7]);
        if (c.decoder.first_picture) {
            init_frame_stores(c);
            // A picture of no pixels is refused before the named output file is truncated.
            const StreamParams& p = c.stream.stream_params;
            raw_frame_size(c, p.horizontal_size, p.vertical_size, s.true_colour);
            if (!s.screen_only) create_raw_file(c);
            init_output(c);
        }
        start_picture(c);
        if (!s.screen_only) pad_frame(c);
        c.decoder.first_picture = 0;
        frame = int16_t(frame + 1);
    }

    if (!c.decoder.first_picture) {
        flush_last_anchor(c);
        if (!s.screen_only) close_output(c);
    }
    end_audio(c, by_key);
    close_input(c);
    if (s.adapter != Adapter::none) text_mode(c);
    int32_t elapsed = time_hundredths(c) - start;
    if (!s.quiet) out_printf(c, "decoding time: %lds\n", long(rounded_seconds(elapsed)));
}

// A run that fails still leaves the raw file closed with the bytes it was given. When
// the stream ended inside a picture, what was decoded goes in first, as if the picture
// had ended early and the sequence after it.
void close_raw_file_after_failure(Context& c, bool stream_cut) {
    if (c.settings.screen_only || c.output.raw_file < 0) return;
    try {
        if (stream_cut && !c.decoder.first_picture) {
            pad_frame(c);
            flush_last_anchor(c);
            pad_frame(c);
        }
        close_output(c);
    } catch (const FatalError&) {
        // The raw file cannot take more: keep the first message.
    }
}

}  // namespace

int run(int argc, char** argv, pc::Machine& machine) {
    pc::OutputAtEnd output_at_end(machine.dos());
    auto context = std::make_unique<Context>(machine);
    Context& c = *context;
    try {
        parse_options(c, &argc, &argv);
        c.settings.input_name = argv[1];
        if (argc > 2) c.settings.output_name = argv[2];
        decode_stream(c);
        return 0;
    } catch (const FatalError& e) {
        close_raw_file_after_failure(c, c.stream.at_eof && e.end_of_stream);
        end_audio(c, true);
        close_input(c);
        if (c.settings.adapter != Adapter::none || c.settings.display_active) text_mode(c);
        err_printf(c, "%s", e.message.c_str());
        return 1;
    } catch (const pc::ProgramExit& e) {
        // DOS's own break handling ended the program (it has no handler of its own).
        try {
            if (!c.settings.screen_only) close_raw_file_at_whole_frame(c);
            end_audio(c, true);
            close_input(c);
            if (c.settings.display_active) text_mode(c);
        } catch (const pc::ProgramExit&) {
            // another break during the clean-up: what is done is done
        }
        return e.code;
    }
}

}  // namespace torvo
