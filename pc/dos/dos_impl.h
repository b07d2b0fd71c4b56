// The state behind Dos, shared by the files of pc/dos/.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "pc/dos/dos.h"
#include "pc/dos/memory_blocks.h"

namespace pc {

class VirtualPc;

// Where DOS keeps the program and the vectors it starts with.
constexpr uint16_t kPspSegment = 0x0060;
constexpr uint16_t kProgramParagraphs = 0x1000;  // the program's image and data, 64 KB
constexpr uint16_t kMemoryTop = 0xA000;
constexpr uint16_t kDosVectorSegment = 0x0070;   // DOS's and the BIOS's own handlers
constexpr size_t kDtaMinimum = 43;
constexpr size_t kMaxTail = 255;

struct Dos::Impl {
    explicit Impl(VirtualPc& machine);
    VirtualPc& m;

    // Files: DOS handle -> host descriptor; 0-2 are the configured in/out/err.
    std::map<uint16_t, int> fds;
    bool out_is_tty = false, err_is_tty = false;
    int host_fd(uint16_t handle) const;
    // Regular files opened for reading, by the name the program gave: the first read from
    // one tells the host which file is being played (for the window's title). A file only
    // opened to compare it (TORVO's output name) is never read, and so never named.
    std::map<uint16_t, std::string> read_names;
    uint16_t named_handle = 0;  // the handle the host was last told of

    DosResult add_handle(int fd);  // the lowest free DOS handle for a host descriptor

    // Files of create_staged not yet committed: where each is written and what it replaces.
    struct Staged {
        std::string temporary, target;
        int cleanup_slot = -1;
        int mode = -1;  // the replaced file's permissions, -1 for a new file
    };
    std::map<uint16_t, Staged> staged;
    void discard_staged(uint16_t handle);  // removes the temporary (staged_files.cpp)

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
    std::string held;           // standard output not yet written out (release_output)
    uint64_t held_since_us = 0;  // machine time of its first byte
    void check_break();  // a pending Ctrl-C or DOS break flag runs vector 23h
    void run_ctrl_c_vector();
    bool is_console(uint16_t handle) const { return handle <= 2; }
};

}  // namespace pc

namespace pc {
DosResult dos_fail(uint16_t code);  // carry set, the code in AX
uint16_t dos_error_from_errno(int e, uint16_t not_found);
// A host modification time as a DOS packed time and date (local time).
FileDate dos_date_of(long host_time);
}  // namespace pc
