// The state behind Dos, shared by the files of pc/dos/.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "pc/dos/dos.h"
#include "pc/dos/memory_blocks.h"

namespace pc {

class Machine;

// Where DOS keeps the program and the vectors it starts with.
constexpr uint16_t kPspSegment = 0x0060;
constexpr uint16_t kProgramParagraphs = 0x1000;  // the program's image and data, 64 KB
constexpr uint16_t kMemoryTop = 0xA000;
constexpr uint16_t kDosVectorSegment = 0x0070;   // DOS's and the BIOS's own handlers
constexpr size_t kDtaMinimum = 43;
constexpr size_t kMaxTail = 255;

struct Dos::Impl {
    explicit Impl(Machine& machine);
    Machine& m;

    // Files: DOS handle -> host descriptor; 0-2 are the configured in/out/err.
    std::map<uint16_t, int> fds;
    bool out_is_tty = false, err_is_tty = false;
    int host_fd(uint16_t handle) const;

    // Search state of 4Eh/4Fh.
    uint8_t* dta = nullptr;
    size_t dta_size = kDtaMinimum;
    std::vector<std::string> found;  // names that matched, sorted
    size_t next_found = 0;           // the next of them to report
    std::string found_dir;

    MemoryBlocks blocks;
    // In sanitizer builds, the free stretches of conventional memory (and the slack past
    // its top) are poisoned after every change of the blocks.
    void mark_free_memory();
    FarPtr vectors[256];
    std::vector<std::string> typed_words;  // argv[1..], spellings for created files
    std::string tail;

    // DOS's break flag: a Ctrl-Break with no program routine at 1Bh.
    bool break_flag = false;
    uint8_t pending_scan = 0;  // second byte of an extended key for 06h/08h

    // Console and break handling (console.cpp).
    void console_write(uint16_t handle, const uint8_t* bytes, size_t count);
    void check_break();  // a pending Ctrl-C or DOS break flag runs vector 23h
    void run_ctrl_c_vector();
    bool is_console(uint16_t handle) const { return handle <= 2; }
};

}  // namespace pc

namespace pc {
// A host modification time as a DOS packed time and date (local time).
FileDate dos_date_of(long host_time);
}  // namespace pc
