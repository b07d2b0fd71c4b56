// The DOS support library shared by Flicka and REMARQ: its state, one instance per program
// run, and its operations. Every operation is a free function taking the run's Library;
// failures go into `status` (sticky: operations only ever raise it), never into return codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pc/keys.h"
#include "pc/machine.h"

namespace doslib {

// Name bytes a search result may hold: DOS names fit in 13, host names may be longer.
constexpr size_t kFoundNameSize = 256;
// Offset of the found name in the disk transfer area.
constexpr size_t kFoundNameOffset = 0x1E;
constexpr size_t kCommandCopySize = 256;

// What `status` holds.
enum Status : uint8_t {
    kAllWell = 0,
    kFailure = 1,  // an operation failed; the program says so and ends
    kStop = 2,     // the user asked to stop (Esc, Ctrl-C, a click), or a write fell short
};

struct Library {
    explicit Library(pc::Machine& m) : machine(m) {}
    pc::Machine& machine;

    // Services.
    Status status = kAllWell;
    uint8_t quit = 0;          // set whenever the user or the break handler asked to stop
    uint8_t break_seen = 0;    // the break handler ran (Ctrl-C or Ctrl-Break)
    uint8_t last_key = 0;      // last character read by poll_input
    uint8_t left_click = 0;    // mouse buttons pressed since the previous poll
    uint8_t right_click = 0;
    uint8_t have_mouse = 0;    // reset_mouse found a driver
    uint16_t psp_segment = 0;  // the program's own prefix, recorded at start
    // Disk transfer area of find_first/find_next; the found name is the NUL-terminated
    // text at kFoundNameOffset. Larger than DOS's 43 bytes so long host names fit whole.
    uint8_t find_buffer[kFoundNameOffset + kFoundNameSize] = {};
    uint16_t allocated_segment = 0;  // block obtained by memory_setup
    uint16_t saved_strategy = 0;     // allocation strategy found by memory_setup
    pc::FarPtr saved_break_vector;   // INT 1Bh before install_break_handler
    pc::FarPtr saved_ctrl_c_vector;  // INT 23h before install_break_handler
    pc::FarPtr break_routine;        // where break_handler was installed (0:0 until then)

    // Console and text routines.
    uint8_t vga_present = 0;       // 'V' once detect_vga found a colour VGA
    uint8_t desqview_present = 0;
    int16_t text_length = 0;       // length operand (and result) of the text routines
    uint16_t pattern_length = 0;   // for find_text and compare_text
    uint16_t search_length = 0;    // area length for find_text; the match position on success
    uint8_t scroll_lines = 0, scroll_top = 0, scroll_bottom = 0;  // operands of scroll_window
    // The program's copy of its command tail: upper-cased, blanks turned into NULs.
    // One byte more than find_option examines, so its last pair stays inside.
    uint8_t command_copy[kCommandCopySize + 1] = {};
};

// ---- Files (handles are DOS handles; names NUL-terminated) ----

void set_dta(Library& lib);
// First clears status; a pattern that matches nothing gives false and status 1.
bool find_first(Library& lib, const char* pattern, uint16_t attributes);
bool find_next(Library& lib);  // status untouched
// The found name in find_buffer.
inline const char* found_name(const Library& lib) {
    return reinterpret_cast<const char*>(lib.find_buffer + kFoundNameOffset);
}
uint16_t open_file(Library& lib, const char* name);        // read only; refusal: status 1
uint16_t open_for_update(Library& lib, const char* name);  // read and write; refusal: status 1
uint16_t create_file(Library& lib, const char* name);      // truncates; refusal: status 1
void close_file(Library& lib, uint16_t handle);            // handles 0-2 (and negative) are kept
// Count 0 makes no DOS call. Reads set no status; a short write sets status 2.
uint32_t read_file(Library& lib, uint16_t handle, void* buffer, uint32_t count);
uint32_t write_file(Library& lib, uint16_t handle, const void* buffer, uint32_t count);
// Up to count bytes from one handle's position to the other's, in the host's kernel
// where it can: the bytes copied. A short count (the source's end or a full disk) sets
// no status; the source's position has moved by exactly the bytes copied.
uint32_t copy_file(Library& lib, uint16_t from, uint16_t to, uint32_t count);
// Refusal (no such file, a directory, read-only): status 1 unless already set.
void delete_file(Library& lib, const char* name);
uint32_t seek_file(Library& lib, uint16_t handle, uint32_t offset);  // from the file start
uint32_t seek_end(Library& lib, uint16_t handle);                    // the file size

// ---- Memory ----

// Shrinks the program to keep_paragraphs and allocates allocate_paragraphs first fit;
// failure: status 1. The allocation strategy is the caller's again afterwards.
uint16_t memory_setup(Library& lib, uint16_t keep_paragraphs, uint16_t allocate_paragraphs);

// ---- Ctrl-C and Ctrl-Break ----

void install_break_handler(Library& lib);  // INT 23h and 1Bh to break_handler
void restore_break_handler(Library& lib);  // INT 1Bh back; 23h is DOS's to restore
void break_handler(Library& lib);          // status 2, quit, break_seen

// ---- User input ----

void reset_mouse(Library& lib);
// Never waits. Esc, Ctrl-C/Ctrl-Break and the left button are a stop (status 2, quit).
void poll_input(Library& lib);

// ---- Timer chip, counter 0 ----

void timer_rate_mode(Library& lib);
void timer_normal_mode(Library& lib);
// High byte: low byte of the BIOS tick count; low byte: high byte of the elapsed count.
// Units of 256 timer clocks; wraps every 256 ticks.
uint16_t read_timer(Library& lib);
// Microseconds in `units` of read_timer's units.
uint64_t timer_units_us(uint64_t units);
// A wait on read_timer ends in `units` of its units: the machine may sleep until shortly
// before (the DOS build spun the whole time).
void expect_timer(Library& lib, uint16_t units);

// ---- Display checks ----

void detect_vga(Library& lib);       // vga_present; on a colour VGA also detect_desqview
void detect_desqview(Library& lib);  // desqview_present
// The segment through which this program must address the given screen memory.
uint16_t shadow_segment(Library& lib, uint16_t segment);

// ---- Text console (DOS function 09h: a '$' ends what is printed) ----

void scroll_window(Library& lib);  // scroll_lines, scroll_top..scroll_bottom, attribute 07h
void set_cursor(Library& lib, uint8_t row, uint8_t column);
// The counted text (text_length bytes) without trailing blanks, then CR LF; nothing at
// all when text_length <= 0. The caller's text is not modified.
void print_line(Library& lib, const void* text);
void print_text(Library& lib, const void* text);  // as print_line, no line end
void new_line(Library& lib);                      // CR LF

// ---- Text and number utilities ----

void copy_bytes(Library& lib, const void* source, void* destination);  // text_length bytes
// Position of the first `byte` in text_length bytes, text_length when absent.
uint16_t find_byte(Library& lib, const void* text, uint8_t byte);
void trim_right(Library& lib, const void* text);  // text_length without trailing blanks
// First match of pattern_length bytes within the search_length bytes of area (a match
// never runs past the area); found: search_length = its position, else unchanged.
bool find_text(Library& lib, const void* area, const void* pattern);
bool compare_text(Library& lib, const void* a, const void* b);  // pattern_length bytes
// Upper case of a command-line byte: only the letters a-z change, so names in other
// scripts or with '~' reach the host as typed.
inline uint8_t upper_case(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c; }
// Position in command_copy of the first '/' or '-' followed by the letter (either case;
// examined pairs are upper-cased in place), or -1. The search starts at `from`.
int find_option(Library& lib, char letter, int from = 0);
// Value of up to max_digits leading decimal digits, 16-bit wrap-around.
uint16_t parse_number(Library& lib, const char* text, int max_digits);
// Writes the digits of value so that the last lands at `last`; returns the first.
char* format_decimal(Library& lib, uint16_t value, char* last);

}  // namespace doslib
