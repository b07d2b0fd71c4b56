#include "tests/mpeg_stream/run_harness.h"
#include "tests/mpeg_stream/stream_builder.h"

using torvo_test::run_torvo;
using torvo_test::StreamBuilder;
using torvo_test::TempFile;

// A stream announcing a picture of no pixels is refused before anything is set up: the
// file named for the output keeps what it held, and the screen stays in text mode.
TEST(PictureSize, NoPixelsIsRefusedBeforeTheOutputFileIsTouched) {
    const struct {
        int width, height;
        const char* err;
    } cases[] = {{0, 16, "Invalid picture size 0x16\n"}, {16, 0, "Invalid picture size 16x0\n"}};
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.err);
        StreamBuilder::Sequence seq;
        seq.width = k.width;
        seq.height = k.height;
        StreamBuilder b;
        b.sequence(seq).gop().picture('I', 0).end();
        TempFile in(b.bytes(), "torvo_in");
        for (const char* dither : {"-d0", "-d4"}) {
            TempFile out(kept, "torvo_out");
            auto r = run_torvo({"-q", dither, in.path, out.path});
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, k.err);
            EXPECT_EQ(out.bytes(), kept);
        }
        auto screen = run_torvo({"-s1", in.path});
        EXPECT_EQ(screen.code, 1);
        EXPECT_EQ(screen.err, k.err);
        EXPECT_EQ(screen.video_mode, 3);
    }
}
