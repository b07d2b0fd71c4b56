// The console print routines and the text and number utilities.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "doslib/library.h"
#include "tests/doslib/test_machine.h"

namespace {

using doslib_test::TestMachine;

// length is kept apart from field.size() so that a case can count less than the field holds,
// nothing, or a negative number. line picks print_line over print_text, and expected is the exact
// captured output, line end included.
struct PrintCase {
    const char* name;
    std::string field;
    int length;
    bool line;
    std::string expected;
};

TEST(PrintTest, CountedTextsWithoutTrailingBlanks) {
    // A count of 0 or below prints nothing, not even the line end, while a counted field of blanks
    // still gives \r\n. A dollar stops the whole print: the 23 bytes of the A$B.AVI case yield 17
    // and no \r\n. The last field needs its explicit size because of the NUL inside; only blanks
    // are trimmed, so the tab at index 3 keeps four bytes.
    const PrintCase cases[] = {
        {"length 0 prints nothing", "ABC", 0, true, ""},
        {"negative length prints nothing", "ABC", -3, true, ""},
        {"twenty blanks print the line end", std::string(20, ' '), 20, true, "\r\n"},
        {"word then blanks, no line end", "WORD      ", 10, false, "WORD"},
        {"word then blanks, line end", "WORD      ", 10, true, "WORD\r\n"},
        {"only the counted part", "ABCDEF", 3, true, "ABC\r\n"},
        {"dollar in a name ends the print", "File not found: A$B.AVI", 23, true, "File not found: A"},
        {"dollar as the first byte", "$ABC", 4, false, ""},
        {"NUL and tab end the trim", std::string("AB\0\t  ", 6), 6, false, std::string("AB\0\t", 4)},
    };
    // output() returns all the text since its machine started, so each case gets a machine of its
    // own.
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine t;
        doslib::Library lib(t.m());
        // A writable copy, since the table is const; comparing it afterwards shows whether the
        // print stored anything in it.
        std::string field = c.field;
        lib.text_length = int16_t(c.length);
        if (c.line) doslib::print_line(lib, field.data());
        else doslib::print_text(lib, field.data());
        EXPECT_EQ(t.output(), c.expected);
        EXPECT_EQ(field, c.field);  // the caller's field is not written into
    }
}

TEST(PrintTest, FullFieldIsNotWrittenPast) {
    TestMachine t;
    doslib::Library lib(t.m());
    char buffer[8] = {'N', 'A', 'M', 'E', 'X', 'Y', 'Z', 'W'};
    char guard[4] = {1, 2, 3, 4};
    // The eight letters fill the buffer with no NUL after them, so text_length alone tells where
    // the print ends.
    lib.text_length = 8;
    doslib::print_line(lib, buffer);
    EXPECT_EQ(t.output(), "NAMEXYZW\r\n");
    EXPECT_EQ(std::memcmp(guard, "\1\2\3\4", 4), 0);
    doslib::new_line(lib);
    // The capture is cumulative: the first line still stands in front of the lone line end.
    EXPECT_EQ(t.output(), "NAMEXYZW\r\n\r\n");
}

// trim_right hands its result back in text_length, the same field that gave it the count, so the
// loops set it anew before each call.
TEST(TextTest, TrimAndFindByte) {
    TestMachine t;
    doslib::Library lib(t.m());
    // Blanks come off the right end alone: " A " keeps its leading one and counts 2, and a NUL or
    // tab stops the trim.
    struct Case {
        std::string text;
        int trimmed;
    } trims[] = {{"AB  ", 2}, {"    ", 0}, {"A", 1}, {" A ", 2}, {std::string("AB\0 ", 4), 3}, {"AB\t ", 3}};
    for (const Case& c : trims) {
        lib.text_length = int16_t(c.text.size());
        doslib::trim_right(lib, c.text.data());
        EXPECT_EQ(lib.text_length, c.trimmed) << '"' << c.text << '"';
    }
    // A byte that does not occur gives the text's length, 4 for NAME and 0 for the empty text;
    // otherwise the first occurrence counts, 2 for C in ABCABC.
    struct Find {
        std::string text;
        uint8_t byte;
        uint16_t position;
    } finds[] = {{std::string("NAME\0   ", 8), 0, 4}, {"NAME", 0, 4}, {"", 0, 0}, {"ABCABC", 'C', 2}};
    for (const Find& f : finds) {
        lib.text_length = int16_t(f.text.size());
        EXPECT_EQ(doslib::find_byte(lib, f.text.data(), f.byte), f.position) << '"' << f.text << '"';
    }
}

TEST(TextTest, FindText) {
    // search_length is the area's size on entry and the match's offset on success; on a miss it
    // stays as it was, so only the returned flag tells the two apart. In mmomovmovi the starts at
    // 0, 1 and 3 fail before the match at 6. With 6 bytes of XXXXmovi counted, just "mo" lies
    // inside. The long area ends exactly with its match: 1990 + 4 = 1994.
    struct Case {
        const char* name;
        std::string area;
        std::string pattern;
        uint16_t search_length;
        bool found;
        uint16_t result;  // search_length afterwards
    } cases[] = {
        {"at the start", "moviXXXX", "movi", 8, true, 0},
        {"after false starts", "mmomovmovi", "movi", 10, true, 6},
        {"only mov at the very end", "XXXXXXmov", "movi", 9, false, 9},
        {"match would run past the area", "XXXXmovi", "movi", 6, false, 6},
        {"empty area", "movi", "movi", 0, false, 0},
        {"first of two", "vidsAvids", "vids", 9, true, 0},
        {"later in a long area", std::string(1990, 'v') + "vids", "vids", 1994, true, 1990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine t;
        doslib::Library lib(t.m());
        lib.search_length = c.search_length;
        lib.pattern_length = uint16_t(c.pattern.size());
        EXPECT_EQ(doslib::find_text(lib, c.area.data(), c.pattern.data()), c.found);
        EXPECT_EQ(lib.search_length, c.result);
    }
}

TEST(TextTest, CompareAndCopy) {
    TestMachine t;
    doslib::Library lib(t.m());
    // A pattern of no bytes matches whatever is there.
    lib.pattern_length = 0;
    EXPECT_TRUE(doslib::compare_text(lib, "A", "B"));
    // Four bytes reach as far as the blank, so X against Y in fifth place does not count, but s
    // against the blank does.
    lib.pattern_length = 4;
    EXPECT_TRUE(doslib::compare_text(lib, "AVI X", "AVI Y"));
    EXPECT_FALSE(doslib::compare_text(lib, "AVI X", "AVIsY"));

    // Forward byte copy: an overlap one byte on repeats the first byte.
    char run[8] = "ABCDEFG";
    lib.text_length = 5;
    doslib::copy_bytes(lib, run, run + 1);
    // Bytes 1 to 5 each take the value just written before them, and G at index 6 lies outside the
    // five. A copy that allowed for the overlap would give AABCDEG.
    EXPECT_STREQ(run, "AAAAAAG");
}

TEST(TextTest, FindOption) {
    // position is the index of the slash or hyphen, not of the letter: FILE.AVI and its NUL take 0
    // to 8, so the lead is at 9. The explicit sizes keep the NULs between words in the strings.
    struct Case {
        const char* name;
        std::string command;
        char letter;
        int position;
    } cases[] = {
        {"slash and lower case", std::string("FILE.AVI\0/h", 11), 'H', 9},
        {"hyphen and upper case", std::string("FILE.AVI\0-H", 11), 'H', 9},
        {"the first of several", std::string("-h\0/H", 5), 'H', 0},
        {"anywhere, with a value", std::string("A\0B\0-s15", 8), 'S', 4},
        {"absent", std::string("FILE.AVI\0H\0/X", 13), 'H', -1},
        {"a letter without a lead", "HH", 'H', -1},
        {"question mark", std::string("A.AVI\0/?", 8), '?', 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine t;
        // A new Library for each case keeps a longer earlier command from showing through behind a
        // shorter one.
        doslib::Library lib(t.m());
        std::memcpy(lib.command_copy, c.command.data(), c.command.size());
        EXPECT_EQ(doslib::find_option(lib, c.letter), c.position);
    }
    // The last pair examined is at 254-255.
    TestMachine t;
    doslib::Library lib(t.m());
    lib.command_copy[254] = '/';
    lib.command_copy[255] = 'g';
    EXPECT_EQ(doslib::find_option(lib, 'G'), 254);
}

TEST(TextTest, ParseNumber) {
    // The value is kept to 16 bits: 99999 - 65536 = 34463, and 65536 gives 0. Reading stops at the
    // first non-digit or after max_digits, so 123456 with 5 gives 12345. No digits at all also
    // gives 0.
    struct Case {
        const char* text;
        int max_digits;
        uint16_t value;
    } cases[] = {
        {"120x", 5, 120}, {"99999", 5, 34463}, {"65536", 5, 0}, {"65535", 5, 65535}, {"123456", 5, 12345},
        {"x12", 5, 0},    {"", 5, 0},          {"7", 1, 7},     {"78", 1, 7},        {"0042", 4, 42},
    };
    TestMachine t;
    doslib::Library lib(t.m());
    for (const Case& c : cases)
        EXPECT_EQ(doslib::parse_number(lib, c.text, c.max_digits), c.value) << c.text << " max " << c.max_digits;
}

TEST(TextTest, FormatDecimal) {
    struct Case {
        uint16_t value;
        std::string digits;
    } cases[] = {{0, "0"}, {9, "9"}, {10, "10"}, {1000, "1000"}, {65535, "65535"}};
    TestMachine t;
    doslib::Library lib(t.m());
    for (const Case& c : cases) {
        char field[8];
        std::memset(field, '.', sizeof field);
        // The pointer passed is the place of the last digit, and the number grows leftwards from
        // it: 65535 fills field[2] to field[6] and returns field + 2.
        char* first = doslib::format_decimal(lib, c.value, field + 6);
        EXPECT_EQ(std::string(first, field + 7), c.digits);
        EXPECT_EQ(first, field + 7 - c.digits.size());
        EXPECT_EQ(field[7], '.');  // nothing written after the last position
        if (first > field) {
            EXPECT_EQ(first[-1], '.');  // nor before the first digit
        }
    }
}

}  // namespace
