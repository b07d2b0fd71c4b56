// REMARQ's run: title, command line, the three files and the closing message.
#include <cstring>
#include <string>
#include "doslib/library.h"
#include "remark/remarq.h"
#include "remark/state.h"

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
void copy_command_tail(State& s) {
    doslib::Library& lib = s.lib;
    const uint8_t* psp = lib.machine.far_ptr(lib.psp_segment, 0);
    s.command_length = psp[0x80];
    if (s.command_length == 0) return;
    size_t limit = std::min<size_t>(size_t(s.command_length) + 1, kMaxTail);
    for (size_t i = 0; i < limit && psp[0x82 + i] != 0x0D; ++i) {
        uint8_t c = doslib::upper_case(psp[0x82 + i]);
        lib.command_copy[i] = c == ' ' ? 0 : c;
    }
}

// Takes the argument at *at into field (with its NUL) and moves past the NULs after it.
void take_argument(State& s, size_t& at, char* field) {
    doslib::Library& lib = s.lib;
    const uint8_t* c = lib.command_copy;
    if (at >= kMaxTail) return;
    lib.text_length = int16_t(std::min(kMaxTail - at, kNameField - 1));
    size_t n = doslib::find_byte(lib, c + at, 0);
    std::memcpy(field, c + at, n);
    field[n] = 0;
    at += n;
    while (at < kMaxTail && c[at] == 0) ++at;
}

// Where the /? scan starts: after the leading words that are names (at most three),
// so a '-' or '/' inside a name asks for nothing; a word that is an option ends them.
size_t names_end(const doslib::Library& lib) {
    const uint8_t* c = lib.command_copy;
    size_t at = 0;
    while (at < kMaxTail && c[at] <= 0x20) ++at;
    for (int word = 0; word < 3 && at < kMaxTail && c[at] != '-' && c[at] != '/'; ++word) {
        while (at < kMaxTail && c[at] != 0) ++at;
        while (at < kMaxTail && c[at] == 0) ++at;
    }
    return at;
}

// Names are compared as DOS would, and then as the files themselves, so that the
// output can never be the file another name of which is read.
bool outfile_is(State& s, const char* name) {
    doslib::Library& lib = s.lib;
    lib.pattern_length = kNameField;
    if (doslib::compare_text(lib, name, s.out_name)) return true;
    return lib.machine.dos().same_file(s.out_name, name);
}

void refuse_outfile(State& s, const char* message) {
    s.lib.status = doslib::kFailure;
    doslib::new_line(s.lib);
    print_field(s, message, nullptr, 0, true);
}

void prepare(State& s) {
    doslib::Library& lib = s.lib;
    copy_command_tail(s);
    if (s.command_length == 0) return;

    size_t at = 0;
    while (at < kMaxTail && lib.command_copy[at] <= 0x20) ++at;
    take_argument(s, at, s.avi_name);
    take_argument(s, at, s.text_name);
    take_argument(s, at, s.out_name);
    if (uint8_t(s.avi_name[0]) <= 0x20 || uint8_t(s.text_name[0]) <= 0x20 || uint8_t(s.out_name[0]) <= 0x20) {
        print_usage(s);
        lib.status = doslib::kFailure;
    } else if (doslib::find_option(lib, '?', int(names_end(lib))) >= 0) {
        print_usage(s);
        lib.status = doslib::kFailure;
    }
    if (lib.status != doslib::kAllWell) return;

    if (s.command_too_long) {
        lib.status = doslib::kFailure;
        doslib::new_line(lib);
        print_field(s, "Command line too long.", nullptr, 0, true);
        return;
    }
    // Both inputs are only read: read-only files can be commented.
    s.avi_handle = doslib::open_file(lib, s.avi_name);
    if (lib.status != doslib::kAllWell) {
        doslib::new_line(lib);
        print_field(s, "File not found: ", s.avi_name, kNameField, true);
        doslib::new_line(lib);
        return;
    }
    s.text_handle = doslib::open_file(lib, s.text_name);
    if (lib.status != doslib::kAllWell) {
        doslib::new_line(lib);
        print_field(s, "File not found: ", s.text_name, kNameField, true);
        doslib::new_line(lib);
        return;
    }
    if (outfile_is(s, s.avi_name)) return refuse_outfile(s, "Error: outfile is same as avifile.");
    if (outfile_is(s, s.text_name)) return refuse_outfile(s, "Error: outfile is same as textfile.");
    // The index is rewritten in place once the copy is done, so the output must be a disk file.
    if (lib.machine.dos().is_device(s.out_name)) return refuse_outfile(s, "Error: outfile is a pipe or device.");
    // The AVI and the text are checked before the output is created, so a refused run
    // leaves no empty output behind and never truncates a file of the output's name.
    s.head_length = doslib::read_file(lib, s.avi_handle, s.header_buffer, kHeadBytes);
    s.avi_length = doslib::seek_end(lib, s.avi_handle);
    locate_insert_point(s);
    if (lib.status != doslib::kAllWell) return;
    check_text_file(s);
    if (lib.status != doslib::kAllWell) return;
    // The new file takes the output's name only once it is whole (commit_output), so
    // whatever stops the run, that name never holds a part of it.
    pc::DosResult created = lib.machine.dos().create_staged(s.out_name);
    if (!created.ok()) {
        lib.status = doslib::kFailure;
        doslib::new_line(lib);
        print_field(s, "Can not create: ", s.out_name, kNameField, true);
        doslib::new_line(lib);
        return;
    }
    s.out_handle = uint16_t(created.value);
}

int run_once(State& s, int argc, char** argv) {
    doslib::Library& lib = s.lib;
    pc::Dos& dos = lib.machine.dos();
    dos.set_command_line(argc, argv);
    size_t words = 0;
    for (int i = 1; i < argc; ++i) words += 1 + std::strlen(argv[i]);
    s.command_too_long = words > kMaxTail;

    lib.psp_segment = dos.psp_segment();
    doslib::install_break_handler(lib);
    doslib::set_dta(lib);
    uint16_t segment = doslib::memory_setup(lib, kKeepParagraphs, kBlockParagraphs);
    if (lib.status == doslib::kAllWell) {
        s.header_buffer = lib.machine.far_ptr(segment, 0);
        s.text_buffer = lib.machine.far_ptr(uint16_t(segment + 0x1000), 0);
    }

    lib.scroll_lines = 25;
    lib.scroll_top = 0;
    lib.scroll_bottom = 24;
    doslib::scroll_window(lib);
    doslib::set_cursor(lib, 0, 0);
    dos.print_string(kTitle);

    prepare(s);
    if (lib.status == doslib::kAllWell && s.command_length != 0) insert_comment(s);
    if (lib.status == doslib::kAllWell && s.command_length == 0) print_usage(s);
    doslib::restore_break_handler(lib);
    if (lib.status == doslib::kAllWell) {
        doslib::new_line(lib);
        doslib::new_line(lib);
        print_field(s, "Use Flicka to display comment text in ", s.out_name, 15, true);
        doslib::new_line(lib);
    }
    doslib::close_file(lib, s.out_handle);
    doslib::close_file(lib, s.text_handle);
    doslib::close_file(lib, s.avi_handle);
    dos.exit(lib.status == doslib::kAllWell ? 0 : 1);
}

}  // namespace

void print_field(State& s, const char* text, const char* name, size_t name_limit, bool line) {
    doslib::Library& lib = s.lib;
    std::string field(text);
    if (name) field.append(name, strnlen(name, name_limit));
    lib.text_length = int16_t(field.size());
    if (line) doslib::print_line(lib, field.data());
    else doslib::print_text(lib, field.data());
}

void print_usage(State& s) {
    doslib::set_cursor(s.lib, 3, 0);
    for (const char* line : kUsage) {
        if (*line) print_field(s, line, nullptr, 0, true);
        else doslib::new_line(s.lib);
    }
    s.lib.status = doslib::kFailure;
}

int run(int argc, char** argv, pc::Machine& machine) {
    State s(machine);
    try {
        return run_once(s, argc, argv);
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
}

}  // namespace remarq
