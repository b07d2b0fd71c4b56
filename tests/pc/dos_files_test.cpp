/*
 * Checks the DOS file calls against real files in a scratch directory: names, open modes,
 * positions, copying, deletion, dates, device words and error codes. A test prepares files on the
 * host side through dir, works on them through dos(), and looks at the result again through dir or
 * through the returned DosResult. On failure carry is set and value holds the DOS error code;
 * otherwise value is the handle, count or position asked for. Host devices and pipes stand in for
 * a full disk and for sources that cannot seek.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <ctime>
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

using pc_test::ScratchDir;

// cap comes before m because m is built from cap.config().
struct DosFiles : ::testing::Test {
    pc_test::Captured cap;
    pc::VirtualPc m{cap.config()};
    ScratchDir dir;
    pc::Dos& dos() { return m.dos(); }
    // Makes a single read of at most 256 bytes from the current position, which moves on by what
    // was read. A failed read gives an empty string, as the end of the file does.
    std::string read_all(uint16_t h) {
        std::string s(256, '\0');
        auto r = dos().read(h, s.data(), uint32_t(s.size()));
        s.resize(r.ok() ? r.value : 0);
        return s;
    }
};

TEST_F(DosFiles, CreateWriteSeekRead) {
    auto h = dos().create((dir / "data.bin").c_str());
    ASSERT_TRUE(h.ok());
    // DOS gives a program handles 0 to 4 already open, so the first file of its own gets 5 or
    // higher.
    EXPECT_GE(h.value, 5u);
    EXPECT_EQ(dos().write(uint16_t(h.value), "0123456789", 10).value, 10u);
    EXPECT_EQ(dos().seek(uint16_t(h.value), 0, 2).value, 10u);  // from the end: the size
    EXPECT_EQ(dos().seek(uint16_t(h.value), 4, 0).value, 4u);
    EXPECT_EQ(read_all(uint16_t(h.value)), "456789");
    // The read left the position at the end, 10, so 3 back from there is 7.
    EXPECT_EQ(dos().seek(uint16_t(h.value), -3, 1).value, 7u);
    EXPECT_TRUE(dos().close(uint16_t(h.value)).ok());
    EXPECT_EQ(dos().close(uint16_t(h.value)).value, pc::kInvalidHandle);
}

TEST_F(DosFiles, NamesMatchWithoutRegardToCaseAndEitherSeparator) {
    ::mkdir((dir / "Clips").c_str(), 0755);
    dir.write("Clips/movie.avi", "RIFF");
    std::string dos_name = dir.path + "\\CLIPS\\MOVIE.AVI";
    auto h = dos().open(dos_name.c_str(), 0);
    ASSERT_TRUE(h.ok()) << h.value;
    EXPECT_EQ(read_all(uint16_t(h.value)), "RIFF");
}

TEST_F(DosFiles, OpenFailuresCarryDosCodes) {
    dir.write("locked.txt", "x");
    ::chmod((dir / "locked.txt").c_str(), 0444);
    // Mode 7 is no valid access code, so locked.txt fails for the mode itself and not for its
    // permissions; that differs from the read-write open further down, which gets kAccessDenied.
    struct Case { std::string name; uint8_t mode; uint16_t code; };
    const Case cases[] = {
        {dir / "missing.avi", 0, pc::kFileNotFound},
        {dir / "nodir/missing.avi", 0, pc::kPathNotFound},
        {dir.path, 0, pc::kAccessDenied},  // a directory
        {dir / "locked.txt", 7, pc::kInvalidAccess},
    };
    for (const Case& c : cases) {
        auto r = dos().open(c.name.c_str(), c.mode);
        EXPECT_TRUE(r.carry) << c.name;
        EXPECT_EQ(r.value, c.code) << c.name;
    }
    if (geteuid() != 0) {  // root may write anything
        auto r = dos().open((dir / "LOCKED.TXT").c_str(), 2);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.value, pc::kAccessDenied);
    }
}

TEST_F(DosFiles, CreatedFileKeepsTheSpellingGivenOrTyped) {
    ASSERT_TRUE(dos().create((dir / "Mixed.Out").c_str()).ok());
    EXPECT_TRUE(dir.exists("Mixed.Out"));
    // A program upper-cases the name the user typed in lower case.
    std::string typed = dir / "result.avi";
    // Arrays that can be written to, because argv takes char* and not const char*.
    char prog[] = "remarq";
    char* argv[] = {prog, typed.data()};
    // The command line must be known before create(): the upper-case name is matched with the word
    // typed there, and the new file takes the typed spelling.
    dos().set_command_line(2, argv);
    std::string upper = dir.path + "/RESULT.AVI";
    ASSERT_TRUE(dos().create(upper.c_str()).ok());
    EXPECT_TRUE(dir.exists("result.avi"));
    EXPECT_FALSE(dir.exists("RESULT.AVI"));
}

TEST_F(DosFiles, CreateTruncatesAnExistingFileOfAnyCase) {
    dir.write("old.txt", "previous contents");
    // The name has to find old.txt and empty it; a case-sensitive create would leave the old
    // contents and put a second file beside it.
    auto h = dos().create((dir / "OLD.TXT").c_str());
    ASSERT_TRUE(h.ok());
    dos().close(uint16_t(h.value));
    EXPECT_EQ(dir.read("old.txt"), "");
    EXPECT_FALSE(dir.exists("OLD.TXT"));
}

TEST_F(DosFiles, WriteOfNothingTruncatesAtThePosition) {
    dir.write("t.bin", "abcdef");
    auto h = dos().open((dir / "t.bin").c_str(), 2);
    ASSERT_TRUE(h.ok());
    dos().seek(uint16_t(h.value), 2, 0);
    // In DOS a write of zero bytes sets the file's size to the current position: at 2, "abcdef"
    // becomes "ab".
    EXPECT_EQ(dos().write(uint16_t(h.value), "", 0).value, 0u);
    dos().close(uint16_t(h.value));
    EXPECT_EQ(dir.read("t.bin"), "ab");
}

TEST_F(DosFiles, FullDiskGivesAShortCountNotAnError) {
    // Every write to /dev/full fails on the host for lack of space. DOS reports that as success
    // with a count below the one asked for, so a program has to compare the counts.
    auto h = dos().open("/dev/full", 1);
    ASSERT_TRUE(h.ok());
    auto r = dos().write(uint16_t(h.value), "abc", 3);
    EXPECT_FALSE(r.carry);
    EXPECT_LT(r.value, 3u);
}

TEST_F(DosFiles, DeleteMatchesNamesAsOpenAndRefusesWhatDosWould) {
    dir.write("Clip.avi", "x");
    dir.write("locked.txt", "x");
    ::chmod((dir / "locked.txt").c_str(), 0444);
    ::mkdir((dir / "sub").c_str(), 0755);
    struct Case { std::string name; bool carry; uint16_t code; };
    const Case cases[] = {
        {dir.path + "\\CLIP.AVI", false, 0},
        {dir / "Clip.avi", true, pc::kFileNotFound},  // gone already
        {dir / "nodir/x.avi", true, pc::kPathNotFound},
        {dir / "sub", true, pc::kAccessDenied},
        {dir / "LOCKED.TXT", true, pc::kAccessDenied},  // the read-only attribute, even for root
    };
    // The order counts: the first case deletes Clip.avi, and the second relies on it being gone.
    for (const Case& c : cases) {
        auto r = dos().delete_file(c.name.c_str());
        EXPECT_EQ(r.carry, c.carry) << c.name;
        if (c.carry) {
            EXPECT_EQ(r.value, c.code) << c.name;
        }
    }
    EXPECT_FALSE(dir.exists("Clip.avi"));
    EXPECT_TRUE(dir.exists("locked.txt"));
    EXPECT_TRUE(dir.exists("sub"));
}

TEST_F(DosFiles, CopyMovesBothPositionsByTheBytesCopied) {
    int fds[2];
    // The ten bytes fit in the pipe's buffer, so this write does not block with no reader yet.
    // Closing the write end then lets the copy see the end of the data after them instead of
    // waiting for more.
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "0123456789", 10), 10);
    ::close(fds[1]);
    std::string pipe_name = "/proc/self/fd/" + std::to_string(fds[0]);
    dir.write("src.bin", "0123456789");
    // start is the source position, count what is asked for and copied what must arrive. Starting
    // at 6 with 100 asked for, 4 bytes are left: the source ends at 10 and the output at 2 + 4 =
    // 6.
    struct Case { std::string source; uint32_t start, count, copied; std::string output; };
    const Case cases[] = {
        {dir / "src.bin", 2, 5, 5, "xx23456"},    // positions alike within a page: in the kernel
        {dir / "src.bin", 6, 100, 4, "xx6789"},   // read and write; the source ends first
        {pipe_name, 0, 100, 10, "xx0123456789"},  // a pipe: read and write
        {dir / "src.bin", 0, 0, 0, "xx"},
    };
    for (const Case& c : cases) {
        auto in = dos().open(c.source.c_str(), 0);
        auto out = dos().create((dir / "dst.bin").c_str());
        ASSERT_TRUE(in.ok() && out.ok()) << c.source;
        uint16_t from = uint16_t(in.value), to = uint16_t(out.value);
        // Puts the output at position 2, which matches the first case's start of 2 and differs
        // from the others; it also shows that a copy begins at the current position and keeps what
        // is before it.
        dos().write(to, "xx", 2);
        if (c.start) dos().seek(from, int32_t(c.start), 0);
        auto r = dos().copy(from, to, c.count);
        EXPECT_FALSE(r.carry) << c.source;
        EXPECT_EQ(r.value, c.copied) << c.source;
        // A pipe has no position to ask for.
        if (c.source != pipe_name) {
            EXPECT_EQ(dos().seek(from, 0, 1).value, c.start + c.copied) << c.source;
        }
        EXPECT_EQ(dos().seek(to, 0, 1).value, 2 + c.copied) << c.source;
        dos().close(from);
        dos().close(to);
        EXPECT_EQ(dir.read("dst.bin"), c.output) << c.source;
    }
    ::close(fds[0]);
}

// Positions unlike within a page take read and write: a first piece up to the source's
// next page, then pieces larger than one buffer; every byte arrives in its place.
TEST_F(DosFiles, CopyOfManyPagesAtUnlikePositionsKeepsEveryByte) {
    std::string data(5 * 1024 * 1024 + 777, '\0');
    // i * 131 alone repeats every 256 bytes, so a piece displaced by one page would look right.
    // Adding the page number makes neighbouring pages differ.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 131 + i / 4096) & 0xFF);
    dir.write("big.bin", data);
    // The source starts 3 bytes into its second page while the output stands at 2. The count stops
    // 100 bytes short of the end, so it is the count and not the end of the file that ends the
    // copy.
    const uint32_t start = 4096 + 3, count = uint32_t(data.size()) - start - 100;
    auto in = dos().open((dir / "big.bin").c_str(), 0);
    auto out = dos().create((dir / "dst.bin").c_str());
    ASSERT_TRUE(in.ok() && out.ok());
    uint16_t from = uint16_t(in.value), to = uint16_t(out.value);
    dos().write(to, "xx", 2);
    dos().seek(from, int32_t(start), 0);
    auto r = dos().copy(from, to, count);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.value, count);
    EXPECT_EQ(dos().seek(from, 0, 1).value, start + count);
    dos().close(from);
    dos().close(to);
    EXPECT_TRUE(dir.read("dst.bin") == "xx" + data.substr(start, count));
}

TEST_F(DosFiles, CopyToAFullDiskIsAShortCountAndTakesNothingUnwritten) {
    dir.write("src.bin", "0123456789");
    auto in = dos().open((dir / "src.bin").c_str(), 0);
    auto out = dos().open("/dev/full", 1);
    ASSERT_TRUE(in.ok() && out.ok());
    auto r = dos().copy(uint16_t(in.value), uint16_t(out.value), 10);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.value, 0u);
    // The source position goes back to what was really written, here nothing, so a later copy
    // would start with the same bytes.
    EXPECT_EQ(dos().seek(uint16_t(in.value), 0, 1).value, 0u);
    EXPECT_EQ(dos().copy(uint16_t(in.value), 99, 10).value, pc::kInvalidHandle);
}

TEST_F(DosFiles, FileDateIsTheModificationTimeInDosForm) {
    dir.write("dated.avi", "x");
    // tm counts years from 1900 and months from 0. With tm_isdst at -1, mktime works out daylight
    // saving itself, so 13:45:30 is local time, as the DOS form expects.
    tm when{};
    when.tm_year = 1994 - 1900;
    when.tm_mon = 6 - 1;
    when.tm_mday = 15;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 30;
    when.tm_isdst = -1;
    utimbuf times{mktime(&when), mktime(&when)};
    ASSERT_EQ(utime((dir / "dated.avi").c_str(), &times), 0);
    auto h = dos().open((dir / "dated.avi").c_str(), 0);
    pc::FileDate d{};
    ASSERT_TRUE(dos().file_date(uint16_t(h.value), d).ok());
    // The date word holds years since 1980 from bit 9, the month from bit 5 and the day below:
    // 1994 gives 14. The time word keeps seconds in units of two, so 30 becomes 15.
    EXPECT_EQ(d.date, (14 << 9) | (6 << 5) | 15);
    EXPECT_EQ(d.time, (13 << 11) | (45 << 5) | 15);
}

TEST_F(DosFiles, DeviceInfoTellsDiskFilesDevicesAndTheNulDevice) {
    dir.write("a.txt", "a");
    // A disk file has the device bit clear and its drive number in the low bits, where 2 is C:.
    const struct {
        std::string name;
        uint32_t info;
    } cases[] = {{dir / "a.txt", 0x0002}, {"/dev/null", pc::kDeviceBit | pc::kNulDeviceBit},
                 {"/dev/zero", pc::kDeviceBit}};
    for (const auto& k : cases) {
        auto h = dos().open(k.name.c_str(), 0);
        ASSERT_TRUE(h.ok()) << k.name;
        auto info = dos().device_info(uint16_t(h.value));
        EXPECT_TRUE(info.ok()) << k.name;
        EXPECT_EQ(info.value, k.info) << k.name;
        dos().close(uint16_t(h.value));
    }
    auto bad = dos().device_info(99);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.value, pc::kInvalidHandle);
}

TEST_F(DosFiles, ProgramEndClosesWhatWasLeftOpen) {
    dir.write("a.txt", "a");
    auto h = dos().open((dir / "a.txt").c_str(), 0);
    ASSERT_TRUE(h.ok());
    dos().close_all();
    // The handle must be refused although no bytes are asked for; with a count of 0 the null
    // buffer has nothing to receive.
    EXPECT_EQ(dos().read(uint16_t(h.value), nullptr, 0).value, pc::kInvalidHandle);
}

}  // namespace

namespace {

TEST(DosNames, OddNamesFailCleanly) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    // 43 bytes is the size of the record DOS fills in for a found file. It has to be set before
    // find_first, which may find a match for some of these names.
    uint8_t dta[43];
    m.dos().set_dta(dta);
    // Empty, root-only, drive-only, climbing, overlong, wildcard and control-character names. Each
    // must make open() fail, while for find_first() only coming back counts.
    const std::string names[] = {"", "\\", "////", "C:", "..\\..\\..\\..\\nothing", std::string(5000, 'A'),
                                 std::string(300, '*'), "*\\*\\*", "?:\\x", "\x01\x02\xff"};
    for (const std::string& n : names) {
        auto r = m.dos().open(n.c_str(), 0);
        EXPECT_TRUE(r.carry) << n.substr(0, 20);
        m.dos().find_first(n.c_str(), 0x16);  // may match (the root), must not crash
    }
}

}  // namespace
