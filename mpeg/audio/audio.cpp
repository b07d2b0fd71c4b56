#include "mpeg/audio/audio.h"
#include <mpg123.h>
#include <algorithm>
#include "mpeg/player/console.h"
#include "mpeg/player/input_kind.h"
#include "mpeg/stream/bitreader.h"
#include "mpeg/stream/demux.h"

namespace torvo {

struct AudioDecoder {
    mpg123_handle* handle = nullptr;
};

void AudioParts::operator()(AudioDecoder* d) const {
    if (d->handle) mpg123_delete(d->handle);
    delete d;
}

void AudioParts::operator()(Context* reader) const {
    if (reader->stream.input_file >= 0) reader->machine.dos().close(uint16_t(reader->stream.input_file));
    delete reader;
}

namespace {

constexpr uint64_t kPtsMask = (uint64_t(1) << 33) - 1;
constexpr int64_t kTicksPerSecond = 90000;
// A frame's stamp further than this from where the sound has come to starts the time
// line afresh there (a gap in the stream, frames lost to damage); closer, the mux's
// rounding is let be.
constexpr int64_t kRetimeTicks = kTicksPerSecond / 50;
// Blocks stamped this close to the end of the queued sound follow it without a gap.
constexpr uint64_t kSlackUs = 10000;
// The sound is read this far ahead of machine time, in steps of kReadStep bytes of the
// file's video, at most kReadPerPicture of them as a picture shows (a stream whose sound
// ends before its pictures is not read to its end at once); a stream whose first
// kNoAudioBytes hold no audio packet plays silent.
constexpr uint64_t kLeadUs = 1000000;
constexpr size_t kReadStep = 4096;
constexpr uint64_t kReadPerPicture = 256u << 10;
constexpr uint64_t kNoAudioBytes = 4u << 20;

// a - b on the 33-bit PTS circle.
int64_t pts_diff(uint64_t a, uint64_t b) {
    int64_t d = int64_t((a - b) & kPtsMask);
    return d >= int64_t(1) << 32 ? d - (int64_t(1) << 33) : d;
}

bool open_decoder(AudioState& a) {
    mpg123_handle* h = a.decoder->handle;
    if (mpg123_open_feed(h) != MPG123_OK) return false;
    a.fed = 0;
    a.stamps.clear();
    return true;
}

void create_decoder(AudioState& a) {
    int error = 0;
    mpg123_handle* h = mpg123_new(nullptr, &error);
    if (!h) return;
    a.decoder.reset(new AudioDecoder{h});
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // 16-bit output at the stream's own rate and channels: the machine takes it as it is.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (!open_decoder(a)) a.decoder.reset();
}

// Machine time, relative to the first picture's, of sample `samples` after PTS `pts`.
int64_t offset_us(const AudioState& a, uint64_t pts, uint64_t samples, uint32_t rate) {
    return pts_diff(pts, a.first_pts) * 1000000 / kTicksPerSecond + int64_t(samples * 1000000 / rate);
}

void play(Context& c, uint64_t pts, uint64_t samples, uint32_t rate, int channels, const int16_t* pcm,
          size_t frames) {
    int64_t at = int64_t(c.audio.first_us) + offset_us(c.audio, pts, samples, rate);
    if (at < 0) {  // before the machine started: its end only
        size_t skip = size_t((uint64_t(-at) * rate + 999999) / 1000000);
        if (skip >= frames) return;
        pcm += skip * size_t(channels);
        frames -= skip;
        at = 0;
    }
    pc::SoundBlock block;
    block.rate = rate;
    block.channels = uint8_t(channels);
    block.bits = 16;
    block.data = reinterpret_cast<const uint8_t*>(pcm);
    block.bytes = frames * size_t(channels) * 2;
    c.machine.sound_play(block, uint64_t(at), kSlackUs);
    c.audio.queued_to_us = std::max(c.audio.queued_to_us, uint64_t(at) + frames * 1000000 / rate);
}

// A decoded frame whose first byte was the decoder's input byte `start`.
void frame_decoded(Context& c, uint64_t start, const int16_t* pcm, size_t frames) {
    AudioState& a = c.audio;
    // Its stamp, when its packet carried one and no earlier frame began in that packet.
    auto stamp = a.stamps.begin();
    while (stamp != a.stamps.end() && stamp->fed <= start) ++stamp;
    if (stamp != a.stamps.begin()) {
        const uint64_t pts = (stamp - 1)->pts;
        const int64_t due = int64_t(a.samples * kTicksPerSecond / a.rate);
        if (!a.based || std::abs(pts_diff(pts, a.base_pts) - due) > kRetimeTicks) {
            a.based = true;
            a.base_pts = pts;
            a.samples = 0;
        }
        a.stamps.erase(a.stamps.begin(), stamp);
    }
    if (!a.based) return;  // no time for it yet
    if (!a.first_pts_known) {  // no video time stamp: the sound starts with the first picture
        a.first_pts_known = true;
        a.first_pts = a.base_pts;
    }
    play(c, a.base_pts, a.samples, a.rate, a.channels, pcm, frames);
    a.samples += frames;
}

// The decoder's output format changed: the time line goes on from where it came to.
void new_format(AudioState& a) {
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_getformat(a.decoder->handle, &rate, &channels, &encoding);
    if (a.based && a.rate) {
        a.base_pts = (a.base_pts + a.samples * kTicksPerSecond / a.rate) & kPtsMask;
        a.samples = 0;
    }
    a.rate = uint32_t(rate);
    a.channels = channels;
}

void audio_packet(Context& c, const SystemPacket& p) {
    AudioState& a = c.audio;
    if (a.stream_id < 0) a.stream_id = p.stream_id;
    if (p.stream_id != a.stream_id || !a.decoder || p.size == 0) return;
    mpg123_handle* h = a.decoder->handle;
    if (p.has_pts) a.stamps.push_back({a.fed, p.pts});
    if (mpg123_feed(h, p.data, p.size) != MPG123_OK) return;
    a.fed += p.size;
    for (;;) {
        off_t number = 0;
        unsigned char* out = nullptr;
        size_t bytes = 0;
        int r = mpg123_decode_frame(h, &number, &out, &bytes);
        if (r == MPG123_NEW_FORMAT) {
            new_format(a);
            continue;
        }
        if (r == MPG123_NEED_MORE) break;
        if (r != MPG123_OK) {  // damaged beyond the decoder's own resync: start afresh
            if (!open_decoder(a)) a.decoder.reset();
            break;
        }
        if (bytes == 0 || a.rate == 0 || a.channels < 1 || a.channels > 2) continue;
        const size_t frames = bytes / (2 * size_t(a.channels));
        frame_decoded(c, uint64_t(mpg123_framepos(h)), reinterpret_cast<const int16_t*>(out), frames);
    }
}

// Reads the file on until the sound is queued kLeadUs ahead of machine time (all of it
// when `to_end`), or the file ends. A stream the reader refuses has no more sound.
void read_ahead(Context& c, bool to_end) {
    AudioState& a = c.audio;
    std::vector<uint8_t> passed(kReadStep);
    try {
        for (uint64_t read = 0; a.reader && (to_end || (a.queued_to_us < c.machine.time_us() + kLeadUs &&
                                                          read < kReadPerPicture));) {
            size_t got = demux_read(*a.reader, passed.data(), passed.size());
            read += got;
            a.read_bytes += got;
            if (got == 0 || (a.stream_id < 0 && a.read_bytes >= kNoAudioBytes)) a.reader.reset();
        }
    } catch (const FatalError&) {
        a.reader.reset();
    }
}

}  // namespace

void start_audio(Context& c) {
    AudioState& a = c.audio;
    pc::Dos& dos = c.machine.dos();
    // Sound goes with pictures on screen, not with a raw file alone; its reader opens the
    // file again, which a pipe cannot be.
    if (c.settings.adapter == Adapter::none || !dos.seek(uint16_t(c.stream.input_file), 0, 1).ok()) return;
    pc::DosResult opened = dos.open(c.settings.input_name.c_str(), 0);
    if (!opened.ok()) return;
    a.reader.reset(new Context(c.machine));
    Context& r = *a.reader;
    r.stream.input_file = int32_t(opened.value);
    r.settings.input_name = c.settings.input_name;
    try {
        open_input_stream(r);  // the reader has no screen: no sound of its own
    } catch (const FatalError&) {
    }
    create_decoder(a);
    if (!r.stream.system.active || !a.decoder) {
        a.reader.reset();
        a.decoder.reset();
        return;
    }
    r.stream.system.packet_sink = [&c](const SystemPacket& p) { audio_packet(c, p); };
    a.on = true;
}

void audio_picture_shown(Context& c, uint64_t shown_us) {
    AudioState& a = c.audio;
    if (!a.on) return;
    if (!a.pictures_started) {
        a.pictures_started = true;
        a.first_us = shown_us;
        const SystemState& d = c.stream.system;
        a.first_pts_known = d.has_video_pts;
        a.first_pts = d.first_video_pts;
    }
    read_ahead(c, false);
}

void end_audio(Context& c, bool by_key) {
    AudioState& a = c.audio;
    if (!a.on) return;
    a.on = false;
    if (!by_key && a.pictures_started) {
        read_ahead(c, true);  // the sound after the last picture's
        pc::Dos& dos = c.machine.dos();
        uint8_t key = 0;
        while (c.machine.time_us() < c.machine.sound_end_us())
            if (dos.direct_console_input(key)) break;
    }
    c.machine.sound_stop();
    a.reader.reset();
}

}  // namespace torvo
