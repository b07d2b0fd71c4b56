// The command line: the working copy, options outside the set, each option's value
// and its range error.
#include <functional>
#include <gtest/gtest.h>
#include "avi/player/player.h"
#include "tests/flicka/harness.h"

namespace {

using flicka::PlayerOptions;

// One command line and what must come of it. An empty check means that the status and the printed
// text are all that is compared.
struct OptionCase {
    std::vector<std::string> words;
    uint8_t status;
    std::string output;  // exactly what is printed (the help page: its start)
    std::function<void(const PlayerOptions&)> check;
};

// parse_and_check compares a case's output with this value to pick the looser comparison, so a
// case must use the constant itself to have the rest of the page ignored.
const std::string kHelpStart = "FLICKA                       Play AVI for DOS                       Version 1.6\r\n";

// Parses the case's command line and checks the status, the text (the help page by its
// start) and the options.
void parse_and_check(const OptionCase& c) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    SCOPED_TRACE(line);
    flicka_test::Harness h;
    h.command_line(c.words);
    flicka::parse_parameters(h.ctx());
    EXPECT_EQ(h.lib().status, c.status);
    std::string out = h.output();
    if (c.output == kHelpStart) {
        EXPECT_EQ(out.substr(0, c.output.size()), c.output);
    } else {
        EXPECT_EQ(out, c.output);
    }
    if (c.check) c.check(h.player().player_options);
}

TEST(ParseParameters, ExamplesOfTheCommandLine) {
    // Digits and limits: -L123456 keeps the first five digits, 12345, and -L70000 wraps in 16
    // bits, 70000 - 65536 = 4464. -S0.55 keeps one digit after the point, giving 5 tenths, while
    // -S5.5 drops the fraction, giving 5 whole frames. An unknown option is reported in upper
    // case, -Xtra-long as -XTRA.
    const OptionCase cases[] = {
        {{}, 0, "", [](const PlayerOptions& o) { EXPECT_TRUE(o.loop_forever); }},
        {{"-?"}, 1, kHelpStart, nullptr},
        {{"X", "-?"}, 1, kHelpStart, nullptr},
        {{"A.AVI", "-M3"}, 1, "\r\nParam value out of range: -M3\r\n", nullptr},
        {{"A.AVI", "-M0"}, 1, "\r\nParam value out of range: -M0\r\n", nullptr},
        {{"A.AVI", "-F4"}, 1, "\r\nParam value out of range: -F4\r\n", nullptr},
        {{"A.AVI", "-L0"}, 1, "\r\nParam value out of range: -L0\r\n", nullptr},
        {{"A.AVI", "-L"}, 1, "\r\nParam value out of range: -L\r\n", nullptr},
        {{"A.AVI", "-S100"}, 1, "\r\nParam value out of range: -S100\r\n", nullptr},
        {{"A.AVI", "-S0"}, 1, "\r\nParam value out of range: -S0\r\n", nullptr},
        {{"A.AVI", "-S0.0"}, 1, "\r\nParam value out of range: -S0.0\r\n", nullptr},
        {{"A.AVI", "-L123456"}, 0, "", [](const PlayerOptions& o) { EXPECT_EQ(o.loop_count, 12345); }},
        {{"MY-SHOW"}, 0, "", nullptr},  // the name is not searched for options
        {{"A.AVI", "-A"}, 1, "\r\nUnrecognized parameter: -A\r\n", nullptr},
        {{"A.AVI", "-", "-L1"}, 1, "\r\nUnrecognized parameter: -\r\n", nullptr},
        {{"A.AVI", "-1", "/b"}, 1, "\r\nUnrecognized parameter: /B\r\n", nullptr},  // letters come first
        {{"A.AVI", "-Xtra-long"}, 1, "\r\nUnrecognized parameter: -XTRA\r\n", nullptr},
        {{"A.AVI", "-W"}, 0, "", nullptr},
        {{"A.AVI", "-S.5"}, 0, "", [](const PlayerOptions& o) {
             // Speed is a whole number in either unit: with speed_tenths set, 5 means 0.5 frames a
             // second.
             EXPECT_TRUE(o.speed_given && o.speed_tenths);
             EXPECT_EQ(o.speed, 5);
         }},
        {{"A.AVI", "-S0.5"}, 0, "", [](const PlayerOptions& o) { EXPECT_TRUE(o.speed_tenths && o.speed == 5); }},
        {{"A.AVI", "-S0.55"}, 0, "", [](const PlayerOptions& o) { EXPECT_TRUE(o.speed_tenths && o.speed == 5); }},
        {{"A.AVI", "-S5.5"}, 0, "", [](const PlayerOptions& o) { EXPECT_TRUE(!o.speed_tenths && o.speed == 5); }},
        {{"A.AVI", "-s99"}, 0, "", [](const PlayerOptions& o) { EXPECT_EQ(o.speed, 99); }},
        {{"A.AVI", "-L65535"}, 0, "", [](const PlayerOptions& o) {
             // The largest 16-bit count is stored one lower, and a given count turns off endless
             // looping.
             EXPECT_FALSE(o.loop_forever);
             EXPECT_EQ(o.loop_count, 65534);
         }},
        {{"A.AVI", "-L70000"}, 0, "", [](const PlayerOptions& o) { EXPECT_EQ(o.loop_count, 4464); }},
        {{"A.AVI", "/i", "/g", "-d", "-f3", "-m2"}, 0, "", [](const PlayerOptions& o) {
             EXPECT_TRUE(o.silver && o.stay_graphics && o.play_from_disk);
             EXPECT_EQ(o.fade, 3);
             EXPECT_EQ(o.screen_mode, 2);
         }},
    };
    for (const auto& c : cases) parse_and_check(c);
}

TEST(ParseParameters, OptionLettersInsideTheFileNameAreNotOptions) {
    const OptionCase cases[] = {
        {{"my-show.avi", "-L1"}, 0, "", [](const PlayerOptions& o) {
             // Read as an option, the -s in my-show would be a speed with no digits, which is
             // refused with a range error as in the -S case below.
             EXPECT_FALSE(o.speed_given);
             EXPECT_EQ(o.loop_count, 1);
         }},
        {{"holiday-summer.avi"}, 0, "", [](const PlayerOptions& o) { EXPECT_FALSE(o.speed_given); }},
        {{"clips/show.avi"}, 0, "", [](const PlayerOptions& o) { EXPECT_FALSE(o.speed_given); }},
        {{"my-clip.avi"}, 0, "", [](const PlayerOptions& o) { EXPECT_FALSE(o.info_shown); }},
        {{"what-?.avi"}, 0, "", nullptr},
        {{"fade-f9/dir-m7.avi", "-d"}, 0, "", [](const PlayerOptions& o) {
             // F9 and M7 lie beyond the accepted values, since -F4 and -M3 are already refused, so
             // a scan that reached into the name would end in status 1 instead of leaving both at
             // 0.
             EXPECT_EQ(o.fade, 0);
             EXPECT_EQ(o.screen_mode, 0);
             EXPECT_TRUE(o.play_from_disk);
         }},
        // Options after the name, and a first word that is an option, work as before.
        {{"my-show.avi", "/s5", "-M2"}, 0, "", [](const PlayerOptions& o) {
             EXPECT_EQ(o.speed, 5);
             EXPECT_EQ(o.screen_mode, 2);
         }},
        {{"my-show.avi", "-S"}, 1, "\r\nParam value out of range: -S\r\n", nullptr},
        {{"my-show.avi", "-a"}, 1, "\r\nUnrecognized parameter: -A\r\n", nullptr},
        {{"/?"}, 1, kHelpStart, nullptr},
        {{"-s5", "a.avi"}, 0, "", [](const PlayerOptions& o) { EXPECT_EQ(o.speed, 5); }},
    };
    for (const auto& c : cases) parse_and_check(c);
}

TEST(ParseParameters, AFirstWordLongerThanTheNameFieldIsRefusedNotCut) {
    struct Case {
        std::string word;
        uint8_t status;
        std::string output;
        std::string file_name;  // when accepted
    };
    // The limit counts the typed characters, extension included: 154 letters pass, and so do 150
    // letters plus the four characters of .avi. An added .AVI does not count, so the first case
    // stores 158 characters. From 155 on the word is refused.
    const Case cases[] = {
        {std::string(154, 'n'), 0, "", std::string(154, 'N') + ".AVI"},
        {std::string(150, 'n') + ".avi", 0, "", std::string(150, 'N') + ".AVI"},
        {std::string(155, 'n'), 1, "\r\nCommand line too long.\r\n", ""},
        {std::string(200, 'n') + ".avi", 1, "\r\nCommand line too long.\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word.size());
        flicka_test::Harness h;
        // The option after the word shows that the limit is on the first word, not on the whole
        // line: 154 characters plus -L1 still pass.
        h.command_line({c.word, "-L1"});
        flicka::parse_parameters(h.ctx());
        EXPECT_EQ(h.lib().status, c.status);
        EXPECT_EQ(h.output(), c.output);
        if (c.status == 0) {
            EXPECT_EQ(std::string(h.player().file_name.data()), c.file_name);
        }
    }
}

TEST(ParseParameters, SpeedGivesThePeriodAndIsReadOnce) {
    flicka_test::Harness h;
    h.command_line({"A", "-S15"});
    flicka::parse_parameters(h.ctx());
    // One frame a second takes about 4670 timer units, so 15 a second gives 4670 / 15 = 311.3,
    // stored as 311.
    EXPECT_EQ(h.player().frame_period, 311);
    h.player().player_options.speed = 7;  // a second file's parse leaves -S alone
    flicka::parse_parameters(h.ctx());
    // The value 7 was planted by hand; had -S15 been read again, the speed would be back at 15.
    EXPECT_EQ(h.player().player_options.speed, 7);
}

struct NameCase {
    std::vector<std::string> words;
    std::string file_name;
};

TEST(ParseParameters, FileNameIsTheFirstWordUpperCased) {
    // A word without an extension gets .AVI, while one that has its own, such as .v1, keeps it.
    // Upper-casing touches ASCII letters and leaves the two bytes of the accented letter as typed.
    const NameCase cases[] = {
        {{"foo"}, "FOO.AVI"},
        {{"*", "-L1"}, "*.AVI"},
        {{"dir/show.avi", "-D"}, "DIR/SHOW.AVI"},
        {{"clip.v1"}, "CLIP.V1"},
        {{std::string(100, 'n')}, std::string(100, 'N') + ".AVI"},  // longer than DOS names
        {{"clip~1", "-L1"}, "CLIP~1.AVI"},
        {{"s\xc3\xa9" "ance{2}.avi"}, "S\xc3\xa9" "ANCE{2}.AVI"},  // UTF-8 and braces kept
    };
    for (const auto& c : cases) {
        flicka_test::Harness h;
        h.command_line(c.words);
        flicka::parse_parameters(h.ctx());
        EXPECT_EQ(std::string(h.player().file_name.data()), c.file_name);
    }
}

TEST(PrepareFile, OptionLikeFirstWordIsLookedForAsAFile) {
    flicka_test::Harness h;
    // prepare_file is called without parse_parameters, so -A is taken as a name, gets .AVI, and
    // fails because no such file was written.
    h.command_line({"-A"});
    flicka::prepare_file(h.ctx());
    EXPECT_EQ(h.lib().status, 1);
    EXPECT_EQ(h.lib().quit, 1);
    EXPECT_EQ(h.output(), "\r\nFile not found: -A.AVI\r\n\r\n");
}

}  // namespace
