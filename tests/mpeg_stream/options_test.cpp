/*
 * Checks how command-line words turn into settings, at two levels. The first two tests call the
 * option parser directly through a helper that copies out the settings or the file names. The
 * other three run the whole program and compare exit code and captured output. Each parse or run
 * builds its own machine, so no table row depends on the one before.
 */
#include "mpeg/player/options.h"
#include "mpeg/player/console.h"
#include "tests/mpeg_stream/run_harness.h"
#include "pc/virtual_pc.h"

using torvo_test::run_torvo;

namespace {

// Filled by position, both in the table rows and in the return statement of parse, so a field
// added or moved here has to move there too.
struct Parsed {
    int16_t quiet, verbose, dither, restricted_range, adapter;
    uint16_t delay;
    int16_t byte_transfers, screen_only, true_colour;
    bool operator==(const Parsed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Parsed& p) {
    return os << "q" << p.quiet << " v" << p.verbose << " d" << p.dither << " p" << p.restricted_range
              << " s" << p.adapter << " l" << p.delay << " b" << p.byte_transfers << " only"
              << p.screen_only << " tc" << p.true_colour;
}

// Parses the words (after the program name) and returns the settings and the files left.
Parsed parse(std::vector<std::string> words, std::vector<std::string>* files = nullptr) {
    torvo_test::Console console;
    pc::VirtualPc machine(console.config());
    torvo::Context c(machine);
    words.insert(words.begin(), "torvo");
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = int(words.size());
    char** v = argv.data();
    // Count and array pointer go in by address so that the parser can step past the options. For
    // -q in.mpg -v it leaves argc at 3, in.mpg in v[1] and -v in v[2]; slot 0 is not a file name.
    torvo::parse_options(c, &argc, &v);
    if (files)
        for (int i = 1; i < argc; ++i) files->push_back(v[i]);
    const torvo::Settings& s = c.settings;
    // The numbers of the command line.
    return {s.quiet, s.verbose, int16_t(s.dither), int16_t(s.restricted_range), int16_t(s.adapter), s.delay,
            s.byte_transfers, s.screen_only, s.true_colour};
}

}  // namespace

// The adapter stays -1 when none is chosen; a single file name turns that into 0, while a given
// -s1 survives. Choosing an adapter also clears verbose, even after two -v words.
TEST(Options, SettingsFromTheCommandLine) {
    struct Case {
        std::vector<std::string> words;
        Parsed expected;
    } cases[] = {
        // q  v  d  p   s    l  b  only tc
        {{"in.mpg", "out.raw"}, {0, 0, 0, 1, -1, 0, 0, 0, 0}},
        {{"-v", "-v", "in.mpg", "out.raw"}, {0, 2, 0, 1, -1, 0, 0, 0, 0}},
        {{"-vvv", "in.mpg", "out.raw"}, {0, 3, 0, 1, -1, 0, 0, 0, 0}},
        {{"-qv", "in.mpg", "out.raw"}, {1, 0, 0, 1, -1, 0, 0, 0, 0}},          // quiet wins
        {{"-d2q", "in.mpg", "out.raw"}, {1, 0, 2, 1, -1, 0, 0, 0, 0}},         // -d2 then -q
        {{"-s10", "in.mpg", "out.raw"}, {1, 0, 0, 1, 10, 0, 0, 0, 0}},         // adapter forces quiet
        {{"-v", "-v", "-s1", "in.mpg", "out.raw"}, {1, 0, 0, 1, 1, 0, 0, 0, 0}},
        {{"-D4", "-P0", "-B", "in.mpg", "out.raw"}, {0, 0, 4, 0, -1, 0, 1, 0, 1}},  // letters in either case
        {{"-l65535", "in.mpg", "out.raw"}, {0, 0, 0, 1, -1, 65535, 0, 0, 0}},
        {{"-l0", "in.mpg", "out.raw"}, {0, 0, 0, 1, -1, 0, 0, 0, 0}},
        {{"-l-1", "in.mpg", "out.raw"}, {0, 0, 0, 1, -1, 65535, 0, 0, 0}},      // unsigned 16 bits
        {{"-", "-d3", "in.mpg", "out.raw"}, {0, 0, 3, 1, -1, 0, 0, 0, 0}},     // a bare "-" is dropped
        {{"-v", "in.mpg"}, {1, 0, 0, 1, 0, 0, 0, 1, 0}},                       // one file: VGA, quiet
        {{"-s1", "in.mpg"}, {1, 0, 0, 1, 1, 0, 0, 1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.words));
        EXPECT_EQ(parse(k.words), k.expected);
    }
}

TEST(Options, OptionWordsAfterAFileNameAreFileNames) {
    std::vector<std::string> files;
    parse({"-q", "in.mpg", "-v"}, &files);
    EXPECT_EQ(files, (std::vector<std::string>{"in.mpg", "-v"}));
}

// The values just outside the accepted ranges: -d4 and -s10 pass in the table above, -d5 and -s11
// fail here. A missing number is an error too, not a default, and -ql+ shows that this holds for a
// later letter of a word.
TEST(Options, InvalidValuesEndWithTheirMessage) {
    struct Case {
        std::string option, message;
    } cases[] = {
        {"-d5", "Invalid dithering option\n"}, {"-d-1", "Invalid dithering option\n"},
        {"-d", "Invalid dithering option\n"},  {"-dq", "Invalid dithering option\n"},
        {"-s11", "Invalid screen option\n"},   {"-s-1", "Invalid screen option\n"},
        {"-s", "Invalid screen option\n"},     {"-p2", "Invalid palette option\n"},
        {"-p", "Invalid palette option\n"},    {"-l", "Invalid delay option\n"},
        {"-ql+", "Invalid delay option\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.option);
        torvo_test::RunResult r = run_torvo({k.option, "in.mpg", "out.raw"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, k.message);
        EXPECT_EQ(r.out, "");
    }
}

// The invalid -d9 proves that the scan went past both unknown letters, and it ends the run before
// in.mpg matters.
TEST(Options, UndefinedOptionIsReportedAsTypedAndScanningGoesOn) {
    torvo_test::RunResult r = run_torvo({"-xX", "-d9", "in.mpg", "out.raw"});
    EXPECT_EQ(r.err, "undefined option -x ignored\nundefined option -X ignored\nInvalid dithering option\n");
    EXPECT_EQ(r.code, 1);
}

TEST(Options, WrongNumberOfFilesPrintsBannerAndUsage) {
    for (const auto& words : {std::vector<std::string>{}, {"-q"}, {"a.mpg", "b.raw", "c"}}) {
        SCOPED_TRACE(testing::PrintToString(words));
        torvo_test::RunResult r = run_torvo(words);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, torvo::kBanner);
        EXPECT_EQ(r.err, torvo::kUsage);
    }
    // Twenty lines, from the synopsis to the raw file line.
    const std::string usage = torvo::kUsage;
    EXPECT_EQ(usage.substr(0, usage.find('\n')), "Usage:   TORVO [options] input.mpg [output.raw]");
    // The empty prefix matches each line, so this counts the line feeds.
    EXPECT_EQ(torvo_test::count_lines_starting(usage, ""), 20);
    EXPECT_TRUE(usage.ends_with("\n         input.raw   raw file to be played\n"));
}
