// The DOS services the programs call (INT 21h), one method per function, on POSIX.
// Buffers are host pointers: the programs' own data. DOS memory blocks live in the
// machine's conventional memory; reach them with Machine::far_ptr.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include "pc/regs.h"

namespace pc {

class VirtualPc;

// Carry clear: value is AX (or DX:AX for seeks). Carry set: value is the DOS error code.
struct DosResult {
    bool carry = false;
    uint32_t value = 0;
    bool ok() const { return !carry; }
};

// DOS error codes the programs may see.
enum DosError : uint16_t {
    kFileNotFound = 2, kPathNotFound = 3, kTooManyFiles = 4, kAccessDenied = 5,
    kInvalidFunction = 1, kInvalidHandle = 6, kInsufficientMemory = 8, kInvalidBlock = 9,
    kInvalidAccess = 12, kNoMoreFiles = 18, kDiskFull = 39,
};

// Bits of the device information word (4400h).
enum : uint16_t { kNulDeviceBit = 0x0004, kDeviceBit = 0x0080 };

// Function 4Ch: ends the program. Each program's run() catches it and returns code.
struct ProgramExit {
    int code;
};

struct TimeOfDay { uint8_t hours, minutes, seconds, hundredths; };
struct FileDate { uint16_t time, date; };  // DOS packed formats

class Dos {
public:
    explicit Dos(VirtualPc& m);
    ~Dos();

    // Console
    void display_char(uint8_t c);                  // 02h
    void print_string(const char* text);           // 09h: up to (not including) '$'
    void print_string(const char* text, size_t limit);  // 09h reading at most `limit` bytes
    bool direct_console_input(uint8_t& c);         // 06h DL=FFh: false (ZF set) when no key
    bool console_status();                         // 0Bh: true when a key waits; runs a pending Ctrl-C
    uint8_t input_no_echo();                       // 08h: waits for a key

    // Files. Names are NUL-terminated; matched on the host without regard to case.
    DosResult create(const char* name, uint16_t attributes = 0);  // 3Ch
    DosResult open(const char* name, uint8_t mode);              // 3Dh: 0 read, 1 write, 2 read-write
    DosResult close(uint16_t handle);                            // 3Eh
    DosResult read(uint16_t handle, void* buffer, uint32_t count);         // 3Fh (count may exceed 64 KB)
    DosResult write(uint16_t handle, const void* buffer, uint32_t count);  // 40h; count 0 truncates
    DosResult seek(uint16_t handle, int32_t offset, uint8_t whence);       // 42h: 0 set, 1 current, 2 end
    DosResult file_date(uint16_t handle, FileDate& out);                   // 5700h
    // 4400h: value = the device information word. A device has kDeviceBit, and the NUL
    // device (the host's /dev/null) kNulDeviceBit too; a disk file has neither.
    DosResult device_info(uint16_t handle);
    // 41h: the name matched as open matches it; a directory, a read-only file or a
    // pipe or device is refused (access denied).
    DosResult delete_file(const char* name);
    // A host service DOS lacks: up to `count` bytes from one handle's position to the
    // other's, in the host kernel where it can. value = bytes copied; a short count is
    // the source's end or a full disk, and the source's position has moved by exactly
    // the bytes copied, so a caller can tell the two apart.
    DosResult copy(uint16_t from, uint16_t to, uint32_t count);
    // Host services DOS lacks, for telling names of one file apart without opening them
    // (opening a FIFO waits for its other end): true when both lead to the same existing
    // file (a link, another spelling), or the name to the file the handle is open on.
    bool same_file(const char* name_a, const char* name_b);
    bool same_file(uint16_t handle, const char* name);
    // The name leads to a pipe, FIFO, socket or device rather than to a disk file or to
    // nothing; found without opening it.
    bool is_device(const char* name);
    // A host service DOS lacks: a new disk file that replaces `name` only once it is
    // whole. It is written under a temporary name in the same directory and takes `name`
    // at commit(); closed without a commit, at the program's end or on a signal that ends
    // the process it is removed, so `name` never holds a part of it. Refused (access
    // denied) where `name` is not a disk file or cannot be written.
    DosResult create_staged(const char* name);
    // 68h: the file's data to the disk. A file from create_staged then takes its name;
    // kDiskFull when the disk cannot hold it.
    DosResult commit(uint16_t handle);
    // The whole size of the host file behind a handle (42h caps it at 4 GB - 1).
    bool file_size(uint16_t handle, uint64_t& size);

    // Disk transfer area and search. The DTA is 43 bytes of the caller's; the found
    // name is the NUL-terminated text at byte 1Eh, the size a dword at 1Ah,
    // time and date words at 16h and 18h, attribute byte at 15h.
    void set_dta(uint8_t* dta);                                    // 1Ah, a 43-byte DTA
    // A DTA of `size` bytes (at least 43): names up to size - 1Fh characters fit, so a
    // caller that wants long host names whole gives a larger one. A name that does not
    // fit its DTA is passed over by the search rather than cut.
    void set_dta(uint8_t* dta, size_t size);
    DosResult find_first(const char* pattern, uint16_t attributes); // 4Eh
    DosResult find_next();                                         // 4Fh

    // Memory blocks in conventional memory, in paragraphs.
    DosResult allocate(uint16_t paragraphs);                  // 48h: value = segment; on failure BX -> largest
    uint16_t largest_free() const;                            // what 48h reports in BX on failure
    DosResult free(uint16_t segment);                         // 49h
    DosResult resize(uint16_t segment, uint16_t paragraphs);  // 4Ah
    uint16_t get_strategy() const;                            // 5800h
    DosResult set_strategy(uint16_t strategy);                // 5801h

    // Program prefix: segment of a 256-byte PSP whose command tail (length at 80h,
    // text from 81h ending in CR) is argv joined by single blanks, at most 126 bytes
    // in the PSP; the whole tail (up to 255 bytes) from command_tail().
    uint16_t psp_segment() const;                             // 62h
    const char* command_tail() const;
    // Each program's run hands its argv here first: the words after argv[0] become
    // the command tail (a leading blank, words joined by one blank, at most 255
    // bytes, CR after it; PSP offsets 80h and 81h on). The words the user typed are
    // also the spellings of files the program creates under upper-cased names.
    void set_command_line(int argc, char** argv);

    // Interrupt vectors. A program's own routine gets a far address from
    // Machine::install_routine; 23h (Ctrl-C) and 1Bh (Ctrl-Break) run it on SIGINT.
    void set_vector(uint8_t number, FarPtr handler);          // 25h
    FarPtr get_vector(uint8_t number) const;                  // 35h

    TimeOfDay time_of_day();                                  // 2Ch
    uint8_t set_date(uint16_t year, uint8_t month, uint8_t day);  // 2Bh: 0 accepted, FFh refused

    [[noreturn]] void exit(uint8_t code);                     // 4Ch: throws ProgramExit

    // For the machine: a Ctrl-Break came in (SIGINT, a scripted ctrl-break). Runs
    // the routine at vector 1Bh; without one, DOS's own flag makes the next console
    // call run vector 23h.
    void ctrl_break();
    // For the machine, at each of its calls: DOS's break checks, as with BREAK ON. A
    // break for a program without a Ctrl-C routine of its own ends the program (DOS's
    // own handler) there; at a file call, a pending break or a typed Ctrl-C runs the
    // program's routine at vector 23h.
    void take_break(bool file_call);
    // Program end: every file the program left open is closed (handles 0-2 stay).
    void close_all();
    // What the program wrote to a standard output that is no terminal and that DOS still
    // holds, written out. DOS holds it to write it in larger pieces (one write per line
    // would cost a system call each); it goes out by itself before anything else is
    // written, read or waited for, once it is kHeldBytes or kHeldUs old, and at the
    // program's end (a program's run calls this as it returns, and the machine's end).
    void release_output();
    static constexpr size_t kHeldBytes = 8192;
    static constexpr uint64_t kHeldUs = 50'000;

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

// A program's run on the machine, from its start to its return, however it ends: its
// standard output held back goes out then.
class OutputAtEnd {
public:
    explicit OutputAtEnd(Dos& dos) : dos_(dos) {}
    ~OutputAtEnd() { dos_.release_output(); }
    OutputAtEnd(const OutputAtEnd&) = delete;
    OutputAtEnd& operator=(const OutputAtEnd&) = delete;

private:
    Dos& dos_;
};

}  // namespace pc
