// Creating a file that is a pipe (as /dev/stdout is under `| head`) must not keep the
// pipe's read end: once the reader has gone, writes fail instead of filling a pipe no
// one reads, which would hang the program for good.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

TEST(DosCreate, APipeIsOpenedForWritingOnly) {
    signal(SIGPIPE, SIG_IGN);
    pc_test::Captured cap;
    std::string fifo = cap.dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    pc::VirtualPc m(cap.config());
    pc::DosResult h = m.dos().create(fifo.c_str());
    ASSERT_TRUE(h.ok());
    ::close(reader);
    const char bytes[] = "picture";
    pc::DosResult w = m.dos().write(uint16_t(h.value), bytes, sizeof bytes);
    EXPECT_TRUE(w.carry || w.value < sizeof bytes) << "the write went into a pipe nobody reads";
    m.dos().close(uint16_t(h.value));
    signal(SIGPIPE, SIG_DFL);
}
