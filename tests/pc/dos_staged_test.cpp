// Host file services beside DOS's: names of one file told apart without opening them,
// files that replace their name only once whole, and what delete never removes.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

using pc_test::ScratchDir;

struct DosStaged : ::testing::Test {
    pc_test::Captured cap;
    pc::VirtualPc m{cap.config()};
    ScratchDir dir;
    pc::Dos& dos() { return m.dos(); }
    std::string at(const std::string& name) { return dir / name; }
    // Dot names such as .tmp are listed too, so a hidden temporary would be noticed, while . and
    // .. are left out. A directory that can't be opened gives an empty set.
    std::set<std::string> names() {
        std::set<std::string> all;
        DIR* d = opendir(dir.path.c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) all.insert(e->d_name);
        if (d) closedir(d);
        return all;
    }
    // A failure is recorded but does not stop the test, as ASSERT can't be used in a function that
    // returns a value.
    uint16_t staged(const std::string& name) {
        pc::DosResult r = dos().create_staged(at(name).c_str());
        EXPECT_TRUE(r.ok()) << name;
        return uint16_t(r.value);
    }
};

TEST_F(DosStaged, SameFileComparesTheFilesBehindTheNames) {
    dir.write("a.avi", "A");
    dir.write("b.avi", "B");
    ASSERT_EQ(link(at("a.avi").c_str(), at("hard.avi").c_str()), 0);
    ASSERT_EQ(symlink(at("a.avi").c_str(), at("sym.avi").c_str()), 0);
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    // Letter case, hard links and symbolic links all lead to one file, and a missing name is not
    // the same as an existing one. The pipe has no writer, so opening it for reading in order to
    // compare would block.
    struct Case { const char* a; const char* b; bool same; } cases[] = {
        {"a.avi", "A.AVI", true}, {"a.avi", "hard.avi", true}, {"a.avi", "sym.avi", true},
        {"a.avi", "b.avi", false}, {"a.avi", "none.avi", false}, {"fifo", "FIFO", true}, {"fifo", "a.avi", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dos().same_file(at(c.a).c_str(), at(c.b).c_str()), c.same) << c.a << " " << c.b;
    pc::DosResult h = dos().open(at("a.avi").c_str(), 0);
    ASSERT_TRUE(h.ok());
    EXPECT_TRUE(dos().same_file(uint16_t(h.value), at("sym.avi").c_str()));
    EXPECT_FALSE(dos().same_file(uint16_t(h.value), at("b.avi").c_str()));
    EXPECT_TRUE(dos().is_device(at("fifo").c_str()));
    EXPECT_TRUE(dos().is_device("/dev/null"));
    EXPECT_FALSE(dos().is_device(at("a.avi").c_str()));
    EXPECT_FALSE(dos().is_device(at("none.avi").c_str()));
}

// The name holds the old file (or nothing) until the commit, and the new one after it;
// a file closed uncommitted leaves nothing behind.
TEST_F(DosStaged, FileTakesItsNameOnlyAtCommit) {
    for (bool commit : {false, true}) {
        for (bool existing : {false, true}) {
            // Swapping the paths points at() and names() at an empty directory for this round. The
            // swap at the end of the round gives each path back to its owner.
            ScratchDir fresh;
            std::swap(dir.path, fresh.path);
            if (existing) {
                dir.write("out.avi", "old");
                ASSERT_EQ(chmod(at("out.avi").c_str(), 0640), 0);
            }
            uint16_t h = staged("out.avi");
            EXPECT_EQ(dos().write(h, "new", 3).value, 3u);
            EXPECT_EQ(dir.exists("out.avi") ? dir.read("out.avi") : "", existing ? "old" : "");
            // The unfinished file lies in the same directory: the old file and the temporary make
            // 2, the temporary alone makes 1.
            EXPECT_EQ(names().size(), existing ? 2u : 1u) << "a temporary beside the output";
            if (commit) {
                EXPECT_TRUE(dos().commit(h).ok());
            }
            // Closing settles the outcome: with no commit the temporary goes away, and the old
            // file, if there was one, stays.
            EXPECT_TRUE(dos().close(h).ok());
            std::string want = commit ? "new" : existing ? "old" : "";
            EXPECT_EQ(dir.exists("out.avi") ? dir.read("out.avi") : "", want) << commit << existing;
            EXPECT_EQ(names(), want.empty() ? std::set<std::string>{} : std::set<std::string>{"out.avi"});
            struct stat st {};
            // The new file has to take over the mode of the one it replaces, 0640 here, instead of
            // getting a default one.
            if (existing && stat(at("out.avi").c_str(), &st) == 0) {
                EXPECT_EQ(st.st_mode & 0777, 0640u);
            }
            std::swap(dir.path, fresh.path);
        }
    }
}

TEST_F(DosStaged, ProgramEndRemovesWhatWasNotCommitted) {
    staged("out.avi");
    // The handle is neither committed nor closed, so the cleanup is left to shutdown.
    m.shutdown();
    EXPECT_TRUE(names().empty());
}

TEST_F(DosStaged, LinkKeepsLeadingToTheReplacedFile) {
    dir.write("real.avi", "old");
    // The target is relative to the link's own directory, so the commit has to resolve it there.
    // Replacing the link's name itself would turn the link into a plain file and leave the old
    // text in real.avi.
    ASSERT_EQ(symlink("real.avi", at("link.avi").c_str()), 0);
    uint16_t h = staged("link.avi");
    dos().write(h, "new", 3);
    ASSERT_TRUE(dos().commit(h).ok());
    dos().close(h);
    struct stat st {};
    EXPECT_TRUE(lstat(at("link.avi").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.read("real.avi"), "new");
}

TEST_F(DosStaged, PipesAndDevicesAreNeitherReplacedNorDeleted) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    // Create and delete both have to look through this link to see that a device is behind it.
    ASSERT_EQ(symlink("/dev/null", at("null").c_str()), 0);
    for (const char* name : {"fifo", "null"}) {
        EXPECT_EQ(dos().create_staged(at(name).c_str()).value, pc::kAccessDenied) << name;
        EXPECT_EQ(dos().delete_file(at(name).c_str()).value, pc::kAccessDenied) << name;
    }
    EXPECT_EQ(names(), (std::set<std::string>{"fifo", "null"}));
    struct stat st {};
    EXPECT_TRUE(stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
}

}  // namespace
