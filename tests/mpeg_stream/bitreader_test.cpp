#include "mpeg/stream/bitreader.h"
#include <algorithm>
#include "mpeg/player/console.h"
#include "tests/mpeg_stream/stream_harness.h"

using torvo::FatalError;
using torvo_test::StreamHarness;

namespace {

std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 37 + 11);
    return v;
}

// The reference: the same stream read one bit at a time.
uint32_t reference_bits(const std::vector<uint8_t>& bytes, uint64_t pos, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) {
        size_t byte = size_t(pos / 8);
        int bit = byte < bytes.size() ? (bytes[byte] >> (7 - pos % 8)) & 1 : 0;
        v = (v << 1) | uint32_t(bit);
    }
    return v;
}

}  // namespace

TEST(BitReader, ShowbitsAfterInitbitsIsTheFirstFourBytes) {
    StreamHarness h({0x12, 0x34, 0x56, 0x78, 0x9A});
    torvo::initbits(h.c);
    EXPECT_EQ(torvo::showbits(h.c, 32), 0x12345678u);
    EXPECT_EQ(torvo::showbits(h.c, 4), 0x1u);
    EXPECT_EQ(torvo::file_position(h.c), 4);
}

TEST(BitReader, ShortFileShowsFFForMissingBytesOfTheFirstFour) {
    StreamHarness h({0x00, 0x00});
    torvo::initbits(h.c);
    EXPECT_EQ(torvo::showbits(h.c, 32), 0x0000FFFFu);
    EXPECT_EQ(torvo::file_position(h.c), 2);
}

// Mixed reads across many refills agree with a bit-at-a-time reader, values and positions.
TEST(BitReader, MixedReadsMatchBitByBitReading) {
    std::vector<uint8_t> bytes = counting_bytes(200000);
    StreamHarness h(bytes);
    torvo::initbits(h.c);
    uint64_t pos = 0;
    const int widths[] = {1, 3, 32, 7, 8, 24, 5, 17, 1, 1, 12, 31, 2};
    for (int round = 0; pos + 64 < bytes.size() * 8; ++round) {
        int n = widths[round % 13];
        ASSERT_EQ(torvo::showbits(h.c, 32), reference_bits(bytes, pos, 32)) << "at bit " << pos;
        uint32_t got = round % 3 == 0 && n == 1 ? torvo::get1bit(h.c) : torvo::getbits(h.c, n);
        ASSERT_EQ(got, reference_bits(bytes, pos, n)) << "at bit " << pos;
        pos += uint64_t(n);
        ASSERT_EQ(torvo::file_position(h.c), int32_t((pos + 39) / 8));
    }
}

TEST(BitReader, NextStartCodeDropsTheRestOfTheByteThenSkipsToThePrefix) {
    StreamHarness h({0xFF, 0x12, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x00, 0x00});
    torvo::initbits(h.c);
    EXPECT_EQ(torvo::getbits(h.c, 3), 0x7u);
    torvo::next_start_code(h.c);
    EXPECT_EQ(torvo::bit_position(h.c), 3u * 8);
    EXPECT_EQ(torvo::showbits(h.c, 32), 0x000001B3u);
}

TEST(BitReader, NextStartCodeOnAPrefixConsumesNothing) {
    StreamHarness h({0x00, 0x00, 0x01, 0xB3, 0x55});
    torvo::initbits(h.c);
    torvo::next_start_code(h.c);
    EXPECT_EQ(torvo::bit_position(h.c), 0u);
    EXPECT_EQ(torvo::getbits(h.c, 32), 0x000001B3u);
}

// A file ending in the sequence end code: consuming it uses the four zero bytes.
TEST(BitReader, EndCodeAtTheEndOfTheFileReadsWithoutError) {
    StreamHarness h({0x00, 0x00, 0x01, 0xB8, 0x00, 0x00, 0x01, 0xB7});
    torvo::initbits(h.c);
    EXPECT_EQ(torvo::getbits(h.c, 32), 0x000001B8u);
    torvo::next_start_code(h.c);
    EXPECT_EQ(torvo::getbits(h.c, 32), 0x000001B7u);
    EXPECT_EQ(torvo::showbits(h.c, 32), 0u);
    EXPECT_EQ(torvo::file_position(h.c), 8);
}

// Every bit of the file can be consumed; one more is fatal, after "pos=" with the size.
TEST(BitReader, OneBitPastTheAllowanceIsFatal) {
    struct Case {
        size_t size;
        int chunk;  // bits per flushbits
    } cases[] = {{8, 1}, {8, 32}, {13, 8}, {200, 7}, {70000, 32}, {3, 1}, {0, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "size " << k.size << " chunk " << k.chunk);
        StreamHarness h(counting_bytes(k.size));
        torvo::initbits(h.c);
        // A file shorter than four bytes counts as four (the missing ones read as FFh).
        const uint64_t total = 8 * std::max<uint64_t>(k.size, 4);
        uint64_t pos = 0;
        for (; pos + uint64_t(k.chunk) <= total; pos += uint64_t(k.chunk)) torvo::flushbits(h.c, k.chunk);
        int rest = int(total - pos);
        torvo::flushbits(h.c, rest);
        EXPECT_EQ(torvo::showbits(h.c, 32), 0u);
        try {
            torvo::flushbits(h.c, 1);
            ADD_FAILURE() << "no end of file";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.message, "EOF\n");
        }
        EXPECT_EQ(h.console.err(), "pos=" + std::to_string(k.size) + "\n");
    }
}

// get1bit shares the allowance: a stream without an end code can be read to its
// last bit one bit at a time, and one bit more is fatal.
TEST(BitReader, Get1bitReadsToTheLastBitOfTheFile) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 0x80};
    StreamHarness h(bytes);
    torvo::initbits(h.c);
    for (uint64_t pos = 0; pos < 8 * bytes.size(); ++pos)
        ASSERT_EQ(torvo::get1bit(h.c), reference_bits(bytes, pos, 1)) << "at bit " << pos;
    EXPECT_EQ(h.console.err(), "");
    EXPECT_THROW(torvo::get1bit(h.c), FatalError);
    EXPECT_EQ(h.console.err(), "pos=5\n");
}

// The header search ends quietly where the plain search would fail.
TEST(BitReader, FindStartCodeStopsAtTheEndInsteadOfFailing) {
    StreamHarness h({0x00, 0x00, 0x01, 0x00, 0x12, 0x34, 0x00});
    torvo::initbits(h.c);
    EXPECT_TRUE(torvo::find_start_code(h.c));
    torvo::flushbits(h.c, 32);
    EXPECT_FALSE(torvo::find_start_code(h.c));
    EXPECT_EQ(h.console.err(), "");
    EXPECT_THROW(torvo::next_start_code(h.c), FatalError);
}

namespace {

// A reader that moves one bit at a time from a byte stream into a 32-bit window,
// with the end-of-file rules of the fast reader; positions are bytes fetched.
struct BitByBitReader {
    explicit BitByBitReader(const std::vector<uint8_t>& b) : bytes(b) {
        for (int i = 0; i < 4; ++i) window = (window << 8) | (next < bytes.size() ? bytes[next++] : 0xFF);
    }
    // Returns false where the program would end ("EOF").
    bool step(uint32_t* bit = nullptr) {
        if (bits_left == 0) {
            if (next < bytes.size()) {
                in_byte = bytes[next++];
            } else if (eof_count < 4) {
                ++eof_count;
                in_byte = 0;
            } else {
                return false;
            }
            bits_left = 8;
        }
        if (bit) *bit = window >> 31;
        in_byte <<= 1;
        window = (window << 1) | ((in_byte >> 8) & 1);
        --bits_left;
        return true;
    }
    bool flush(int n) {
        for (int i = 0; i < n; ++i)
            if (!step()) return false;
        return true;
    }
    uint32_t show(int n) const { return window >> (32 - n); }
    int32_t position() const { return int32_t(next); }
    const std::vector<uint8_t>& bytes;
    uint32_t window = 0;
    uint16_t in_byte = 0;
    int bits_left = 0, eof_count = 0;
    size_t next = 0;
};

}  // namespace

// Random files and random mixes of every operation: the same values, positions and
// point of failure as the bit-at-a-time reader.
TEST(BitReader, AgreesWithABitAtATimeReader) {
    uint32_t seed = 12345;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int file = 0; file < 300; ++file) {
        std::vector<uint8_t> bytes(rnd(48));
        for (uint8_t& b : bytes) b = rnd(4) == 0 ? 0 : uint8_t(rnd(256));
        for (size_t i = 0; i + 3 < bytes.size(); i += 1 + rnd(12)) {
            if (rnd(3) == 0) bytes[i] = 0, bytes[i + 1] = 0, bytes[i + 2] = 1;
        }
        SCOPED_TRACE(testing::Message() << "file " << file << " size " << bytes.size());
        StreamHarness h(bytes);
        BitByBitReader ref(bytes);
        torvo::initbits(h.c);
        for (int op = 0;; ++op) {
            ASSERT_EQ(torvo::showbits(h.c, 32), ref.show(32)) << "op " << op;
            ASSERT_EQ(torvo::file_position(h.c), ref.position()) << "op " << op;
            int kind = int(rnd(4));
            int n = 1 + int(rnd(32));
            bool ok = true;
            uint32_t expected = 0;
            try {
                if (kind == 0) {
                    expected = ref.show(n);
                    ok = ref.flush(n);
                    uint32_t got = torvo::getbits(h.c, n);
                    ASSERT_TRUE(ok) << "op " << op << ": read past the end";
                    ASSERT_EQ(got, expected);
                } else if (kind == 1) {
                    ok = ref.step(&expected);
                    uint32_t got = torvo::get1bit(h.c);
                    ASSERT_TRUE(ok) << "op " << op << ": read past the end";
                    ASSERT_EQ(got, expected);
                } else if (kind == 2) {
                    ok = ref.flush(ref.bits_left);
                    while (ok && ref.show(24) != 1) ok = ref.flush(8);
                    torvo::next_start_code(h.c);
                    ASSERT_TRUE(ok) << "op " << op << ": read past the end";
                } else {
                    ok = ref.flush(n);
                    torvo::flushbits(h.c, n);
                    ASSERT_TRUE(ok) << "op " << op << ": read past the end";
                }
            } catch (const FatalError& e) {
                ASSERT_FALSE(ok) << "op " << op << ": failed early";
                EXPECT_EQ(e.message, "EOF\n");
                EXPECT_EQ(h.console.err(), "pos=" + std::to_string(bytes.size()) + "\n");
                break;
            }
        }
    }
}

// A look ahead after every step, as the threaded decoder takes a picture or two at a
// time, gives the bytes of the file from the reader's place, and what is read ahead
// for it stays within a few looks' worth however long the file.
TEST(BitReader, LooksAheadGiveTheNextBytesAndKeepNoMoreThanAFewOfThem) {
    const std::vector<uint8_t> file = counting_bytes(3 << 20);
    StreamHarness h(file);
    torvo::initbits(h.c);
    const size_t look = 100000, step = 60000;
    size_t most = 0;
    for (uint64_t at = 0; at + look + 8 < file.size(); at += step) {
        std::vector<uint8_t> bytes, later;
        ASSERT_TRUE(torvo::peek_bytes(h.c, bytes, look)) << at;
        ASSERT_EQ(bytes.size(), look);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + long(at))) << at;
        // And the bytes a given distance on, in two steps.
        ASSERT_TRUE(torvo::peek_bytes(h.c, later, 3, step / 2));
        ASSERT_TRUE(torvo::peek_bytes(h.c, later, look / 2, step / 2));
        ASSERT_EQ(later.size(), look / 2);
        EXPECT_TRUE(std::equal(later.begin(), later.end(), file.begin() + long(at + step / 2))) << at;
        most = std::max(most, h.c.stream.ahead.size());
        torvo::skip_bits(h.c, 8 * step);
    }
    EXPECT_LT(most, 4 * look);
}
