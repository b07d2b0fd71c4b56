// REMARQ's run: title, command line, the three files and the closing message.
#include <cstring>
#include <string>
#include "doslib/library.h"
#include "remark/remarq.h"
#include "remark/context.h"

namespace remarq {

namespace {

constexpr uint16_t kKeepParagraphs = 0x0400;
constexpr uint16_t kBlockParagraphs = 0x2000;  // header_buffer and text_buffer, 64 KB each
constexpr size_t kMaxTail = 255;

const char kTitle[] =
    "REMARQ                      Add Text Comments to AVI                Version 1.1 $";

const char* const kUsage[] = {
    "",
    "",
    "REMARQ avifile textfile outfile",
    "",
    "",
    "",
    "The textfile is any plain text file as created with DOS EDIT or Win Notepad.",
    "Line length is 79 character maximum, with carriage return and linefeed.",
    "",
    "The outfile is the new AVI with the inserted text comments.",
    "",
    "Flicka, the AVI player for DOS, will display the comments added to the AVI file.",
};

// The command tail into command_copy: upper case, blanks turned into NULs.
void copy_command_tail(Context& c) {
    doslib::Library& lib = c.lib;
    const uint8_t* psp = lib.machine.far_ptr(lib.psp_segment, 0);
    c.command_length = psp[0x80];
    if (c.command_length == 0) return;
    size_t limit = std::min<size_t>(size_t(c.command_length) + 1, kMaxTail);
    for (size_t i = 0; i < limit && psp[0x82 + i] != 0x0D; ++i) {
        uint8_t ch = doslib::upper_case(psp[0x82 + i]);
        lib.command_copy[i] = ch == ' ' ? 0 : ch;
    }
}

// Takes the argument at *at into field (with its NUL) and moves past the NULs after it.
void take_argument(Context& c, size_t& at, char* field) {
    doslib::Library& lib = c.lib;
    const uint8_t* tail = lib.command_copy;
    if (at >= kMaxTail) return;
    lib.text_length = int16_t(std::min(kMaxTail - at, kNameField - 1));
    size_t n = doslib::find_byte(lib, tail + at, 0);
    std::memcpy(field, tail + at, n);
    field[n] = 0;
    at += n;
    while (at < kMaxTail && tail[at] == 0) ++at;
}

// Where the /? scan starts: after the leading words that are names (at most three),
// so a '-' or '/' inside a name asks for nothing; a word that is an option ends them.
size_t names_end(const doslib::Library& lib) {
    const uint8_t* tail = lib.command_copy;
    size_t at = 0;
    while (at < kMaxTail && tail[at] <= 0x20) ++at;
    for (int word = 0; word < 3 && at < kMaxTail && tail[at] != '-' && tail[at] != '/'; ++word) {
        while (at < kMaxTail && tail[at] != 0) ++at;
        while (at < kMaxTail && tail[at] == 0) ++at;
    }
    return at;
}

// Names are compared as DOS would, and then as the files themselves, so that the
// output can never be the file another name of which is read.
bool outfile_is(Context& c, const char* name) {
    doslib::Library& lib = c.lib;
    lib.pattern_length = kNameField;
    if (doslib::compare_text(lib, name, c.out_name)) return true;
    return lib.machine.dos().same_file(c.out_name, name);
}

void refuse_outfile(Context& c, const char* message) {
    c.lib.status = doslib::kFailure;
    doslib::new_line(c.lib);
    print_field(c, message, nullptr, 0, true);
}

// An input opened read-only; "File not found: " and its name when it cannot be.
uint16_t open_input(Context& c, const char* name) {
    doslib::Library& lib = c.lib;
    uint16_t handle = doslib::open_file(lib, name);
    if (lib.status != doslib::kAllWell) {
        doslib::new_line(lib);
        print_field(c, "File not found: ", name, kNameField, true);
        doslib::new_line(lib);
    }
    return handle;
}

void prepare(Context& c) {
    doslib::Library& lib = c.lib;
    copy_command_tail(c);
    if (c.command_length == 0) return;

    size_t at = 0;
    while (at < kMaxTail && lib.command_copy[at] <= 0x20) ++at;
    take_argument(c, at, c.avi_name);
    take_argument(c, at, c.text_name);
    take_argument(c, at, c.out_name);
    if (uint8_t(c.avi_name[0]) <= 0x20 || uint8_t(c.text_name[0]) <= 0x20 || uint8_t(c.out_name[0]) <= 0x20) {
        print_usage(c);
        lib.status = doslib::kFailure;
    } else if (doslib::find_option(lib, '?', int(names_end(lib))) >= 0) {
        print_usage(c);
        lib.status = doslib::kFailure;
    }
    if (lib.status != doslib::kAllWell) return;

    if (c.command_too_long) {
        lib.status = doslib::kFailure;
        doslib::new_line(lib);
        print_field(c, "Command line too long.", nullptr, 0, true);
        return;
    }
    // Both inputs are only read: read-only files can be commented.
    c.avi_handle = open_input(c, c.avi_name);
    if (lib.status != doslib::kAllWell) return;
    c.text_handle = open_input(c, c.text_name);
    if (lib.status != doslib::kAllWell) return;
    if (outfile_is(c, c.avi_name)) return refuse_outfile(c, "Error: outfile is same as avifile.");
    if (outfile_is(c, c.text_name)) return refuse_outfile(c, "Error: outfile is same as textfile.");
    // The index is rewritten in place once the copy is done, so the output must be a disk file.
    if (lib.machine.dos().is_device(c.out_name)) return refuse_outfile(c, "Error: outfile is a pipe or device.");
    // The AVI and the text are checked before the output is created, so a refused run
    // leaves no empty output behind and never truncates a file of the output's name.
    c.head_length = doslib::read_file(lib, c.avi_handle, c.header_buffer, kHeadBytes);
    c.avi_length = doslib::seek_end(lib, c.avi_handle);
    locate_insert_point(c);
    if (lib.status != doslib::kAllWell) return;
    check_text_file(c);
    if (lib.status != doslib::kAllWell) return;
    // The new file takes the output's name only once it is whole (commit_output), so
    // whatever stops the run, that name never holds a part of it.
    pc::DosResult created = lib.machine.dos().create_staged(c.out_name);
    if (!created.ok()) {
        lib.status = doslib::kFailure;
        doslib::new_line(lib);
        print_field(c, "Can not create: ", c.out_name, kNameField, true);
        doslib::new_line(lib);
        return;
    }
    c.out_handle = uint16_t(created.value);
}

int run_once(Context& c, int argc, char** argv) {
    doslib::Library& lib = c.lib;
    pc::Dos& dos = lib.machine.dos();
    dos.set_command_line(argc, argv);
    size_t words = 0;
    for (int i = 1; i < argc; ++i) words += 1 + std::strlen(argv[i]);
    c.command_too_long = words > kMaxTail;

    lib.psp_segment = dos.psp_segment();
    doslib::install_break_handler(lib);
    doslib::set_dta(lib);
    uint16_t segment = doslib::memory_setup(lib, kKeepParagraphs, kBlockParagraphs);
    if (lib.status == doslib::kAllWell) {
        c.header_buffer = lib.machine.far_ptr(segment, 0);
        c.text_buffer = lib.machine.far_ptr(uint16_t(segment + 0x1000), 0);
    }

    lib.scroll_lines = 25;
    lib.scroll_top = 0;
    lib.scroll_bottom = 24;
    doslib::scroll_window(lib);
    doslib::set_cursor(lib, 0, 0);
    dos.print_string(kTitle);

    prepare(c);
    if (lib.status == doslib::kAllWell && c.command_length != 0) insert_comment(c);
    if (lib.status == doslib::kAllWell && c.command_length == 0) print_usage(c);
    doslib::restore_break_handler(lib);
    if (lib.status == doslib::kAllWell) {
        doslib::new_line(lib);
        doslib::new_line(lib);
        print_field(c, "Use Flicka to display comment text in ", c.out_name, 15, true);
        doslib::new_line(lib);
    }
    doslib::close_file(lib, c.out_handle);
    doslib::close_file(lib, c.text_handle);
    doslib::close_file(lib, c.avi_handle);
    dos.exit(lib.status == doslib::kAllWell ? 0 : 1);
}

}  // namespace

void print_field(Context& c, const char* text, const char* name, size_t name_limit, bool line) {
    doslib::Library& lib = c.lib;
    std::string field(text);
    if (name) field.append(name, strnlen(name, name_limit));
    lib.text_length = int16_t(field.size());
    if (line) doslib::print_line(lib, field.data());
    else doslib::print_text(lib, field.data());
}

void print_usage(Context& c) {
    doslib::set_cursor(c.lib, 3, 0);
    for (const char* line : kUsage) {
        if (*line) print_field(c, line, nullptr, 0, true);
        else doslib::new_line(c.lib);
    }
    c.lib.status = doslib::kFailure;
}

int run(int argc, char** argv, pc::Machine& machine) {
    pc::OutputAtEnd output_at_end(machine.dos());
    Context c(machine);
    try {
        return run_once(c, argc, argv);
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
}

}  // namespace remarq
