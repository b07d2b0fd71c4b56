/*
 * Plays the PCM sound of a file in step with its pictures. open_audio_track finds the first audio
 * stream in the header, checks its format and loads its chunks into one block of samples, through
 * the index if that works and otherwise by walking the movi list. After that, audio_frame_shown is
 * called as pictures appear and queues the matching slice of samples one frame ahead. The sounding
 * flag links these calls: it tells whether a pass is under way, and audio_finish and audio_stop do
 * nothing without it.
 */
#include "avi/player/audio.h"
#include <algorithm>
#include <string>
#include "avi/context.h"
#include "avi/player/bytes.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

namespace {

constexpr uint32_t kHeaderBytes = 65535;
constexpr uint32_t kMaxTrackBytes = 256u << 20;  // about 25 minutes of 44.1 kHz 16-bit stereo
// A multiple of the 16-byte index entry, so a full piece ends on an entry boundary.
constexpr uint32_t kIndexPiece = 65536;
constexpr uint16_t kPcm = 1;

// RIFF chunks start on even positions: after 5 data bytes the next chunk begins 6 on.
uint32_t even(uint32_t n) { return n + (n & 1); }

// Position 0 means not found; real data positions lie behind at least one chunk head.
struct Stream {
    uint32_t strh = 0, strh_size = 0, strf = 0, strf_size = 0;  // data positions in the header
};

// A chunk at `at` inside [.., end) of the header buffer: its data position and size.
bool chunk_at(const uint8_t* b, uint32_t end, uint32_t at, uint32_t& data, uint32_t& size) {
    if (at > end || end - at < 8) return false;
    data = at + 8;
    // A size that runs past the enclosing list is cut to its end, so the walks built on this stay
    // inside it.
    size = std::min(le32(b + at + 4), end - data);
    return true;
}

// The first "auds" stream of the hdrl list: its number in `number`.
bool find_audio_stream(const uint8_t* b, uint32_t end, Stream& audio, int& number) {
    uint32_t data, size;
    if (!chunk_at(b, end, 12, data, size) || !is_code(b + 12, "LIST") || size < 4 || !is_code(b + data, "hdrl"))
        return false;
    uint32_t hdrl_end = data + size;
    number = -1;
    for (uint32_t at = data + 4; chunk_at(b, hdrl_end, at, data, size); at = data + even(size)) {
        if (!is_code(b + at, "LIST") || size < 4 || !is_code(b + data, "strl")) continue;
        // Counts streams of other types too, because chunk ids carry the stream's number: with
        // video as stream 0 and sound as stream 1, the sound chunks are "01wb".
        ++number;
        Stream s;
        // The inner walk has its own d and n, since the outer loop still needs data and size to
        // step to the next list.
        uint32_t list_end = data + size, d, n;
        for (uint32_t c = data + 4; chunk_at(b, list_end, c, d, n); c = d + even(n)) {
            if (is_code(b + c, "strh")) s.strh = d, s.strh_size = n;
            if (is_code(b + c, "strf")) s.strf = d, s.strf_size = n;
        }
        if (s.strh && s.strh_size >= 4 && is_code(b + s.strh, "auds")) {
            audio = s;
            // The first audio stream decides: if it has no format chunk, later ones are not tried.
            return s.strf != 0;
        }
    }
    return false;
}

// A format the player does not sound, by name.
std::string format_name(uint16_t tag, uint16_t channels, uint16_t bits) {
    switch (tag) {
    case kPcm:
        if (channels != 1 && channels != 2) return std::to_string(channels) + "-channel PCM";
        return std::to_string(bits) + "-bit PCM";
    case 2: return "MS ADPCM";
    case 3: return "IEEE float";
    case 6: return "A-law";
    case 7: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0x50: return "MPEG audio";
    case 0x55: return "MP3";
    default: {
        static const char kHex[] = "0123456789ABCDEF";
        std::string t = "format ";
        // Four hex digits, high one first: tag 0x0161 gives "format 0161h".
        for (int shift = 12; shift >= 0; shift -= 4) t += kHex[(tag >> shift) & 15];
        return t + "h";
    }
    }
}

void say_not_played(Context& c, const std::string& name) {
    std::string line = "Audio track not played: " + name + "\r\n";
    // Handle 2 is standard error, which keeps the message out of redirected standard output.
    c.machine.dos().write(2, line.data(), uint32_t(line.size()));
}

struct Reader {
    Context& c;
    uint32_t file_size;
    // Reads what lies within the file; false when nothing of it does.
    uint32_t read(uint32_t position, uint8_t* to, uint32_t count) {
        if (position >= file_size) return 0;
        count = std::min(count, file_size - position);
        // Seeks before reading, so callers may jump between index and sound data; the file
        // position is left wherever the last read ended.
        doslib::seek_file(c.lib, c.player.file_handle, position);
        uint32_t got = doslib::read_file(c.lib, c.player.file_handle, to, count);
        return got > count ? 0 : got;
    }
    void append(std::vector<uint8_t>& out, uint32_t position, uint32_t size) {
        if (position >= file_size) return;
        // The third bound is the room left under the track limit. The subtraction cannot wrap,
        // because out grows through this function alone and so stays within the limit.
        size = std::min({size, file_size - position, kMaxTrackBytes - uint32_t(out.size())});
        size_t old = out.size();
        out.resize(old + size);
        // Cuts off the part that a short read did not fill.
        out.resize(old + read(position, out.data() + old, size));
    }
};

// The movi list and the idx1 chunk among the file's top-level chunks.
struct Layout {
    uint32_t movi = 0, movi_end = 0;  // the list type "movi", the end of the list
    uint32_t idx1 = 0, idx1_size = 0; // the index entries
};

Layout find_layout(Reader& r) {
    Layout l;
    uint8_t head[12];
    // Starts behind the 12-byte RIFF head. The position has 64 bits so that a chunk size near 4 GB
    // ends the loop instead of wrapping back into the file.
    for (uint64_t at = 12; at + 12 <= r.file_size;) {
        if (r.read(uint32_t(at), head, 12) < 12) break;
        uint32_t size = le32(head + 4);
        if (is_code(head, "LIST") && is_code(head + 8, "movi") && !l.movi) {
            // Points at the type "movi" itself, not at the list's first chunk, because relative
            // index offsets are counted from there.
            l.movi = uint32_t(at + 8);
            l.movi_end = uint32_t(std::min<uint64_t>(at + 8 + size, r.file_size));
        } else if (is_code(head, "idx1") && !l.idx1) {
            l.idx1 = uint32_t(at + 8);
            l.idx1_size = uint32_t(std::min<uint64_t>(size, r.file_size - (at + 8)));
        }
        at += 8 + uint64_t(even(size));
    }
    return l;
}

// Through the index: the entries of the audio chunks, in file order. False when there
// is no index or its offsets name no audio chunk.
bool read_by_index(Reader& r, const Layout& l, const char* id, std::vector<uint8_t>& out) {
    if (!l.idx1 || !l.movi) return false;
    std::vector<uint8_t> entries(kIndexPiece);
    bool based = false;
    uint32_t base = 0;
    for (uint32_t done = 0; done + 16 <= l.idx1_size && out.size() < kMaxTrackBytes;) {
        // A piece that ends inside an entry is rounded down to whole entries; less than one entry
        // ends the loop.
        uint32_t got = r.read(l.idx1 + done, entries.data(), std::min(kIndexPiece, l.idx1_size - done)) & ~15u;
        if (got == 0) break;
        for (uint32_t e = 0; e < got; e += 16) {
            const uint8_t* entry = entries.data() + e;
            if (std::memcmp(entry, id, 4) != 0) continue;
            uint32_t offset = le32(entry + 8), length = le32(entry + 12);
            if (!based) {  // offsets counted from "movi" or from the file start
                uint8_t head[8];
                // The first audio entry settles the base for the rest: whichever position really
                // holds a chunk with this id wins. An offset of 4 counted from "movi", for
                // example, is the chunk right behind the list type. If neither fits, nothing has
                // been appended yet and the caller can walk the list instead.
                bool relative = r.read(l.movi + offset, head, 8) == 8 && std::memcmp(head, id, 4) == 0;
                bool absolute = !relative && r.read(offset, head, 8) == 8 && std::memcmp(head, id, 4) == 0;
                if (!relative && !absolute) return false;
                base = relative ? l.movi : 0;
                based = true;
            }
            // Skips the 8-byte chunk head. A sum beyond 32 bits is held at the maximum, which
            // append ignores as past the end of the file.
            r.append(out, uint32_t(std::min<uint64_t>(uint64_t(base) + offset + 8, 0xFFFFFFFFu)), length);
        }
        done += got;
    }
    return based;
}

// Without an index: the chunks of the movi list, "rec " lists included.
void read_by_walk(Reader& r, const Layout& l, const char* id, std::vector<uint8_t>& out) {
    uint8_t head[12];
    for (uint64_t at = l.movi + 4; l.movi && at + 8 <= l.movi_end && out.size() < kMaxTrackBytes;) {
        // Twelve bytes are wanted to see into a list, but 8 are enough for a small last chunk.
        if (r.read(uint32_t(at), head, 12) < 8) break;
        if (is_code(head, "LIST")) {
            // Steps over the list head alone, so the chunks inside are met as if they lay directly
            // in movi.
            at += 12;  // into the list
            continue;
        }
        uint32_t size = le32(head + 4);
        if (std::memcmp(head, id, 4) == 0) r.append(out, uint32_t(at + 8), size);
        at += 8 + uint64_t(even(size));
    }
}

// Whether -S plays the pictures at the file's own pace.
bool at_file_speed(Context& c) {
    PlayerState& p = c.player;
    if (!p.player_options.speed_given) return true;
    PlayerOptions file_options = p.player_options;
    AviInfo file_info = p.avi_info;
    speed_from_file(file_options, file_info, le32(p.frame_buffer + 32));
    return compute_period(file_options, file_info.double_period) == p.frame_period;
}

// The first sample frame of video frame `k`.
uint64_t slice_start(const AudioTrack& t, uint64_t k) {
    unsigned __int128 frame = (unsigned __int128)k * t.video_scale * t.rate / t.video_rate;
    return frame > UINT64_MAX ? UINT64_MAX : uint64_t(frame);
}

// Queues the sound of video frame `k` from machine time `at_us`.
void queue_slice(Context& c, uint64_t k, uint64_t at_us, uint64_t slack_us) {
    AudioTrack& t = c.audio;
    if (k >= c.player.avi_info.frame_count) return;
    uint64_t total = t.samples.size() / t.frame_bytes;
    // Past the end of the sound both bounds become total, and nothing is queued.
    uint64_t from = std::min(slice_start(t, k), total), to = std::min(slice_start(t, k + 1), total);
    if (from >= to) return;
    pc::SoundBlock block;
    block.rate = t.rate;
    block.channels = t.channels;
    block.bits = t.bits;
    block.data = t.samples.data() + from * t.frame_bytes;
    block.bytes = size_t((to - from) * t.frame_bytes);
    c.machine.sound_play(block, at_us, slack_us);
}

}  // namespace

// Expects the file's start in frame_buffer, and frame_period already computed if a speed was
// given.
void open_audio_track(Context& c) {
    AudioTrack& t = c.audio;
    PlayerState& p = c.player;
    // Starts from an empty track, so the early returns below cannot leave the previous file's
    // samples behind.
    t = AudioTrack{};
    if (c.lib.status != doslib::kAllWell) return;
    uint32_t file_size = doslib::seek_end(c.lib, p.file_handle);
    uint32_t end = std::min(kHeaderBytes, file_size);
    const uint8_t* b = p.frame_buffer;
    Stream audio;
    int number = 0;
    // The chunk id has room for two digits of stream number, and the format fields read below
    // reach up to byte 16.
    if (!find_audio_stream(b, end, audio, number) || number > 99 || audio.strf_size < 16) return;
    uint16_t tag = le16(b + audio.strf), channels = le16(b + audio.strf + 2), bits = le16(b + audio.strf + 14);
    uint32_t rate = le32(b + audio.strf + 4);
    if (tag != kPcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
        say_not_played(c, format_name(tag, channels, bits));
        return;
    }
    if (rate == 0 || rate > pc::SoundBlock::kMaxRate) {
        say_not_played(c, "PCM at " + std::to_string(rate) + " Hz");
        return;
    }
    if (!at_file_speed(c)) return;  // -S at another speed: the pictures play silent

    t.rate = rate;
    t.channels = uint8_t(channels);
    t.bits = uint8_t(bits);
    t.frame_bytes = channels * bits / 8u;
    uint32_t vids = find_code(b, kHeaderBytes, 0, 2000, "vids");
    // The stream header keeps scale and rate 20 and 24 bytes behind "vids"; rate / scale is the
    // frames per second. Both must be nonzero, as the rate is a divisor in slice_start.
    if (vids != kHeaderBytes && le32(b + vids + 20) != 0 && le32(b + vids + 24) != 0) {
        t.video_scale = le32(b + vids + 20);
        t.video_rate = le32(b + vids + 24);
    } else {
        t.video_scale = le32(b + 32);  // microseconds per frame
        t.video_rate = 1000000;
    }
    // With a scale of 0, every slice would start at sample 0 and be empty.
    if (t.video_scale == 0) return;

    Reader reader{c, file_size};
    Layout layout = find_layout(reader);
    char id[5] = {char('0' + number / 10), char('0' + number % 10), 'w', 'b', 0};
    if (!read_by_index(reader, layout, id, t.samples)) {
        t.samples.clear();
        read_by_walk(reader, layout, id, t.samples);
    }
    t.playable = !t.samples.empty();
}

void audio_frame_shown(Context& c) {
    AudioTrack& t = c.audio;
    PlayerState& p = c.player;
    if (!t.playable || p.paused) return;
    uint64_t now = c.machine.time_us();
    uint64_t period_us = doslib::timer_units_us(p.frame_period);
    uint64_t k = p.frame_number;
    // Here no earlier call has queued this frame's sound, so it is queued at once; in a running
    // pass the call for frame k - 1 has done that.
    if (k == 0 || !t.sounding) {  // a pass starts, or the play resumes
        c.machine.sound_stop();
        queue_slice(c, k, now, period_us / 2);  // from now, even when now has moved on
        t.sounding = true;
    }
    // Queuing one frame ahead keeps sound waiting while the next picture is prepared.
    queue_slice(c, k + 1, now + period_us, period_us / 2);
}

void audio_finish(Context& c) {
    if (!c.audio.sounding) return;
    if (c.lib.status == doslib::kAllWell)
        while (c.machine.time_us() < c.machine.sound_end_us() && c.lib.status == doslib::kAllWell) doslib::read_timer(c.lib);
    audio_stop(c);
}

void audio_stop(Context& c) {
    if (!c.audio.sounding) return;
    // With the flag cleared, the next audio_frame_shown starts afresh from its current frame.
    c.audio.sounding = false;
    c.machine.sound_stop();
}

}  // namespace flicka
