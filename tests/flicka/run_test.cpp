// Whole runs: the start-up and command-line failures with their messages and exit
// codes, passes from XMS and from disk, the controls, -G, and wildcard runs.
#include <filesystem>
#include <gtest/gtest.h>
#include "tests/flicka/harness.h"

namespace {

using Outcome = flicka_test::Harness::Run;
using avi_writer::AviSpec;

// The cast keeps bytes above 0x7F, such as those of UTF-8 text, from reaching toupper as negative
// values, for which its behaviour is undefined.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

using flicka_test::shown;

int numbered_screens(const Outcome& r) {
    int n = 0;
    for (bool b : r.numbered) n += b;
    return n;
}

// The picture of the first screen with the frame number, 0 when there is none.
int first_numbered(const Outcome& r) {
    for (size_t i = 0; i < r.numbered.size(); ++i)
        if (r.numbered[i]) return r.pictures[i];
    return 0;
}

// A command line on a given machine that must fail before a picture is shown.
struct FailureCase {
    const char* what;
    std::vector<std::string> words;  // "FILE" stands for the good file
    pc::MachineConfig config;
    int code;
    std::string output;
};

// Starts from the default machine and lets the callback change it. The parameter is a plain
// function pointer, so the lambdas passed here cannot capture.
pc::MachineConfig with(void (*set)(pc::MachineConfig&)) {
    pc::MachineConfig c;
    set(c);
    return c;
}

TEST(FlickaRun, FailuresWithTheirMessageAndExitCode) {
    flicka_test::Harness h;
    h.write("good.avi", avi_writer::build(flicka_test::red_spec(64, 40, 3)).bytes);
    AviSpec deep = flicka_test::red_spec(64, 40, 3);
    deep.video.bit_count = 24;
    h.write("deep.avi", avi_writer::build(deep).bytes);
    // A typed name without an extension is reported with .AVI added and the whole path in upper
    // case, so none becomes NONE.AVI here.
    std::string missing = upper(h.dos_path("none.avi"));
    // The directory as typed (upper-cased), the name as the search found it.
    std::string deep_name = upper(h.dos_path("")) + "deep.avi";
    // Exit codes differ by failure: a missing VGA ends with 0, the other failures with 1. The bad
    // option comes after a valid -L1, so parsing must go past the first option to find it.
    const FailureCase cases[] = {
        {"no VGA", {"FILE"}, with([](pc::MachineConfig& c) { c.no_vga = true; }), 0,
         "\r\nFlicka requires VGA video.\r\n\r\n"},
        {"300 KB free", {"FILE"}, with([](pc::MachineConfig& c) { c.memory_kb = 300; }), 1,
         "\r\nFlicka requires 450Kb memory to run.\r\n"},
        {"no such file", {h.dos_path("none")}, {}, 1, "\r\nFile not found: " + missing + "\r\n\r\n"},
        {"24-bit file", {h.dos_path("deep")}, {}, 1,
         "\r\n" + deep_name + "\r\n\r\n24-bit format must be converted to 8-bit DIB or RLE with QZT.\r\n"},
        {"no VESA with -M2", {"FILE", "-M2"}, with([](pc::MachineConfig& c) { c.no_vesa = true; }), 1,
         "\r\nVideo card not supported in SVGA mode.\r\n"},
        {"bad option", {"FILE", "-L1", "-Q"}, {}, 1, "\r\nUnrecognized parameter: -Q\r\n"},
        {"value out of range", {"FILE", "-F9"}, {}, 1, "\r\nParam value out of range: -F9\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words = c.words;
        for (auto& w : words)
            if (w == "FILE") w = h.dos_path("good.avi");
        Outcome r = h.run(words, c.config);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.output, c.output);
        EXPECT_TRUE(shown(r).empty());
        EXPECT_FALSE(r.graphics_at_end);
    }
}

TEST(FlickaRun, UsageAndHelpPages) {
    flicka_test::Harness h;
    // No words at all brings the usage page and ends with 0; -? ends with 1, even after a file
    // name, and here no file X exists to be opened.
    Outcome usage = h.run({});
    EXPECT_EQ(usage.code, 0);
    EXPECT_NE(usage.output.find("FLICKA avifile [params]  (avifile = 8-bit DIB, RLE, or 8-bit msvc)\r\n"),
              std::string::npos);
    Outcome help = h.run({"X", "-?"});
    EXPECT_EQ(help.code, 1);
    EXPECT_NE(help.output.find("\r\nParams:\r\n"), std::string::npos);
}

struct PassCase {
    const char* what;
    std::vector<std::string> options;
    pc::MachineConfig config;
};

TEST(FlickaRun, LoopCountPassesFromXmsAndFromDisk) {
    // The four cases differ in where frames can be kept, yet must show the same screens. Without
    // an XMS driver, or with none of its memory, the run must still go through instead of failing.
    const PassCase cases[] = {
        {"XMS", {"-L2"}, {}},
        {"disk", {"-L2", "-D"}, {}},
        {"no XMS driver", {"-L2"}, with([](pc::MachineConfig& c) { c.no_xms = true; })},
        {"too little XMS", {"-L2"}, with([](pc::MachineConfig& c) { c.xms_kb = 0; })},
    };
    flicka_test::Harness h;
    h.write("show.avi", avi_writer::build(flicka_test::red_spec(64, 40, 3)).bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words{h.dos_path("show.avi")};
        words.insert(words.end(), c.options.begin(), c.options.end());
        Outcome r = h.run(words, c.config);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(shown(r), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    }
}

// keys is a script of time:action pairs separated by commas, with times in seconds; it is handed
// to the machine through its config.
struct ControlCase {
    const char* what;
    std::vector<std::string> options;
    std::string keys;
    int code;
    bool graphics_at_end;
    std::function<void(const Outcome&)> check;
};

// Cases without -L1 loop until stopped, so their scripts must contain a stop. A stop by the user
// exits with 1, the end of the last pass with 0. -G keeps graphics on at a normal end but not
// after a stop.
TEST(FlickaRun, KeyboardAndMouseControls) {
    // Ten frames at 15 a second: a pass lasts about 0.67 s.
    const ControlCase cases[] = {
        {"Esc stops", {}, "0.3s:esc", 1, false, [](const Outcome& r) {
             // At 15 frames a second 0.3 s falls near frame 5 (0.3 x 15 = 4.5), so 3 to 7 pictures
             // leave some slack, and a full pass of 10 fails.
             EXPECT_GE(shown(r).size(), 3u);
             EXPECT_LT(shown(r).size(), 8u);
         }},
        {"Ctrl-Break stops", {}, "0.3s:ctrl-break", 1, false, nullptr},
        {"left click while playing stops", {"-L1"}, "0.3s:left-click", 1, false,
         [](const Outcome& r) { EXPECT_LT(shown(r).size(), 8u); }},
        {"-G after a stop", {"-G"}, "0.3s:esc", 1, false, nullptr},
        {"-G at the end", {"-G", "-L1"}, "", 0, true, nullptr},
        {"Space pauses with the number, Space steps, s resumes", {"-L1"},
         "0.2s:space,0.6s:space,0.9s:space,1.5s:s", 0, false, [](const Outcome& r) {
             // Pausing and stepping must neither skip nor repeat a picture: Space at 0.2 s pauses,
             // Space at 0.6 s and 0.9 s steps, and s at 1.5 s plays the rest.
             EXPECT_EQ(shown(r), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
             EXPECT_GE(numbered_screens(r), 3);  // the paused frame and two steps
             EXPECT_FALSE(r.numbered.back());    // the corner is put back on resuming
         }},
        {"right click pauses and steps", {"-L1"}, "0.2s:right-click,0.6s:right-click,0.9s:s", 0, false,
         [](const Outcome& r) { EXPECT_GE(numbered_screens(r), 2); }},
        {"left click while paused resumes", {"-L1"}, "0.2s:space,0.6s:left-click", 0, false,
         [](const Outcome& r) { EXPECT_EQ(shown(r).size(), 10u); }},
        {"Esc while paused stops", {"-L1"}, "0.2s:space,0.6s:esc", 1, false,
         [](const Outcome& r) { EXPECT_LT(shown(r).size(), 10u); }},
        {"Space on the first frame shows 1", {"-L1"}, "0s:space,0.5s:s", 0, false, [](const Outcome& r) {
             EXPECT_EQ(first_numbered(r), 1);
             EXPECT_EQ(shown(r).size(), 10u);
         }},
        // The pause comes on the first frame, not after the five seconds it stays up.
        {"keys act during a five-second frame", {"-S.2"}, "1s:space,2s:s,3s:esc", 1, false,
         [](const Outcome& r) { EXPECT_EQ(first_numbered(r), 1); }},
        {"other keys are ignored", {"-L1"}, "0.2s:x,0.3s:enter", 0, false,
         [](const Outcome& r) { EXPECT_EQ(numbered_screens(r), 0); }},
    };
    flicka_test::Harness h;
    h.write("ten.avi", avi_writer::build(flicka_test::red_spec(64, 40, 10)).bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words{h.dos_path("ten.avi"), "-D"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        pc::MachineConfig config;
        config.keys = c.keys;
        Outcome r = h.run(words, config);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.graphics_at_end, c.graphics_at_end);
        if (c.check) c.check(r);
    }
}

TEST(FlickaRun, WildcardRunSkipsARefusedFileSilently) {
    flicka_test::Harness h;
    AviSpec first = flicka_test::red_spec(64, 40, 2);
    AviSpec refused = flicka_test::red_spec(64, 40, 2);
    refused.video.bit_count = 4;
    AviSpec last = flicka_test::red_spec(64, 40, 2);
    // Every byte becomes the chunk's first byte plus 4, so pictures 1 and 2 turn into 5 and 6 and
    // the two files can be told apart. The sum is computed before assign overwrites the data.
    for (auto& c : last.chunks) c.data.assign(c.data.size(), uint8_t(c.data[0] + 4));
    // The names differ in letter case, so the wildcard must match .avi, .AVI and .Avi alike, while
    // notes.txt must be left out.
    h.write("a.avi", avi_writer::build(first).bytes);
    h.write("B.AVI", avi_writer::build(refused).bytes);
    h.write("c.Avi", avi_writer::build(last).bytes);
    h.write("notes.txt", {'x'});
    Outcome r = h.run({h.dos_path("*"), "-L1"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(shown(r), (std::vector<int>{1, 2, 5, 6}));
}

TEST(FlickaRun, WildcardRunEndsAtAUserStop) {
    flicka_test::Harness h;
    h.write("a.avi", avi_writer::build(flicka_test::red_spec(64, 40, 10)).bytes);
    h.write("b.avi", avi_writer::build(flicka_test::red_spec(64, 40, 10)).bytes);
    pc::MachineConfig config;
    config.keys = "0.3s:esc";
    Outcome r = h.run({h.dos_path("*"), "-L1"}, config);
    EXPECT_EQ(r.code, 1);
    // The first file alone has ten frames and Esc comes near its fifth, so going on to play b.avi
    // would bring the count to ten or more.
    EXPECT_LT(shown(r).size(), 10u);
}

}  // namespace

namespace {

TEST(FlickaRun, FadesFrameTheFile) {
    flicka_test::Harness h;
    h.write("show.avi", avi_writer::build(flicka_test::red_spec(64, 40, 3)).bytes);
    for (const char* fade : {"-F1", "-F2", "-F3"}) {
        SCOPED_TRACE(fade);
        Outcome r = h.run({h.dos_path("show.avi"), "-L1", fade});
        EXPECT_EQ(r.code, 0);
        ASSERT_FALSE(r.pictures.empty());
        // The third character is the digit of the option: 1 has no fade out, 2 and 3 have one.
        bool out = fade[2] != '1';
        // A fade out ends on a black screen; without it the last frame stays.
        EXPECT_EQ(r.pictures.back(), out ? 0 : 3);
        EXPECT_GT(r.pictures.size(), 10u);  // the steps of the fade are screens of their own
    }
}

}  // namespace

namespace {

TEST(FlickaRun, WildcardRunWithoutVesaPassesOverALargeFile) {
    flicka_test::Harness h;
    // At 640x480 the first file does not fit the 320x200 mode, and without VESA there is no larger
    // mode to put it in.
    AviSpec large = flicka_test::red_spec(640, 480, 2);
    AviSpec small = flicka_test::red_spec(64, 40, 2);
    for (auto& c : small.chunks) c.data.assign(c.data.size(), uint8_t(c.data[0] + 4));
    h.write("a.avi", avi_writer::build(large).bytes);
    h.write("b.avi", avi_writer::build(small).bytes);
    pc::MachineConfig config;
    config.no_vesa = true;
    Outcome r = h.run({h.dos_path("*"), "-L1"}, config);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(shown(r), (std::vector<int>{5, 6}));  // the second file, in the 320x200 mode
}

}  // namespace

namespace {

TEST(FlickaRun, LongNamesInAnyCasePlay) {
    flicka_test::Harness h;
    std::string name = "a_rather_long_name_for_a_clip_that_dos_would_never_have_accepted_at_all_Mixed";
    h.write(name + ".Avi", avi_writer::build(flicka_test::red_spec(64, 40, 2)).bytes);
    h.write("s\xc3\xa9" "ance~1.avi", avi_writer::build(flicka_test::red_spec(64, 40, 2)).bytes);
    // The same file must be found without its extension, with one in another case, and in
    // capitals. In the last word the ASCII letters change case while the accented letter keeps its
    // two bytes.
    for (const std::string& word : {name, name + ".avi", upper(name), std::string("S\xc3\xa9" "ANCE~1")}) {
        Outcome r = h.run({h.dos_path(word), "-L1"});
        EXPECT_EQ(r.code, 0) << word;
        EXPECT_EQ(shown(r), (std::vector<int>{1, 2})) << word;
    }
}

}  // namespace

namespace {

// The scratch directory as the current one, for names typed as a user would.
class InDirectory {
public:
    // was_ is set before the body changes directory, so it holds the place to go back to. The
    // current directory belongs to the whole process, so without the return later tests would
    // start in the wrong place.
    explicit InDirectory(const std::string& dir) : was_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(was_); }

private:
    std::filesystem::path was_;
};

TEST(FlickaRun, NamesWithHyphensAndSlashesPlay) {
    flicka_test::Harness h;
    std::filesystem::create_directory(h.path("clips"));
    for (const char* name : {"my-show.avi", "holiday-summer.avi", "my-clip.avi", "clips/show.avi"})
        h.write(name, avi_writer::build(flicka_test::red_spec(64, 40, 2)).bytes);
    InDirectory here(h.path(""));
    // In clips/show.avi with /L1 the slash serves both as a separator and as an option prefix, and
    // CLIPS/SHOW must match a directory and a file stored in lower case.
    const std::vector<std::string> cases[] = {
        {"my-show.avi", "-L1"},
        {"holiday-summer.avi", "-L1"},
        {"my-clip.avi", "-l1"},
        {"clips/show.avi", "/L1"},
        {"CLIPS/SHOW", "-L1"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words[0]);
        Outcome r = h.run(words);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(shown(r), (std::vector<int>{1, 2}));
    }
}

TEST(FlickaRun, ANameLongerThanFlickaKeepsOpensNothing) {
    // The first 154 characters of the typed name name a file that exists: it must not
    // be played in place of the one typed.
    flicka_test::Harness h;
    // Names are typed relative to this directory, so that no path prefix counts toward the 154
    // characters.
    InDirectory here(h.path(""));
    // Cut to 154 characters and given .avi, both words below would name this file, so a cut would
    // show pictures 1 and 2 instead of none.
    h.write(std::string(154, 'n') + ".avi", avi_writer::build(flicka_test::red_spec(64, 40, 2)).bytes);
    for (const std::string& word : {std::string(155, 'n'), std::string(160, 'n') + ".avi"}) {
        SCOPED_TRACE(word.size());
        Outcome r = h.run({word, "-L1"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.output, "\r\nCommand line too long.\r\n");
        EXPECT_TRUE(shown(r).empty());
    }
}

}  // namespace
