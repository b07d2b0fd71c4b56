// Console functions (02h, 06h, 08h, 09h, 0Bh, and 40h on handles 1 and 2) and the
// Ctrl-C check DOS makes in them.
#include <unistd.h>
#include <cstring>
#include "pc/dos/dos_impl.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"
#include "pc/video/text_screen.h"

namespace pc {

namespace {
// A byte that would act on a terminal rather than show: every C0 control but the ones
// DOS output itself uses (BEL, BS, TAB, LF, CR), and DEL.
bool terminal_control(uint8_t c) {
    return (c < 0x20 && c != 0x07 && c != 0x08 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0x7F;
}
}  // namespace

void Dos::Impl::run_ctrl_c_vector() {
    FarPtr v = vectors[0x23];
    if (m.is_routine(v)) {
        m.call_routine(v);  // the program's handler returns: DOS resumes the call
        return;
    }
    // DOS's own handler ends the program.
    throw ProgramExit{1};
}

void Dos::Impl::check_break() {
    m.service();
    if (break_flag) {
        break_flag = false;
        run_ctrl_c_vector();
    }
    Keyboard& kb = m.keyboard();
    while (kb.waiting() && uint8_t(kb.peek()) == 0x03) {
        kb.pop();
        run_ctrl_c_vector();
    }
}

void Dos::take_break(bool file_call) {
    Impl& d = *impl_;
    bool own = d.m.is_routine(d.vectors[0x23]);
    if (d.break_flag && !own) {
        d.break_flag = false;
        throw ProgramExit{1};
    }
    if (!file_call || !own) return;  // without a routine, a typed Ctrl-C stays a key
    Keyboard& kb = d.m.keyboard();
    kb.service();
    if (d.break_flag || (kb.waiting() && uint8_t(kb.peek()) == 0x03)) {
        if (!d.break_flag) kb.pop();
        d.break_flag = false;
        d.run_ctrl_c_vector();
    }
}

namespace {
void write_all(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, bytes + done, count - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}
}  // namespace

void Dos::release_output() {
    Impl& d = *impl_;
    if (d.held.empty()) return;
    write_all(d.m.config().out_fd, reinterpret_cast<const uint8_t*>(d.held.data()), d.held.size());
    d.held.clear();
}

void Dos::Impl::console_write(uint16_t handle, const uint8_t* bytes, size_t count) {
    int fd = host_fd(handle);
    bool tty = handle == 2 ? err_is_tty : out_is_tty;
    if (fd < 0 || count == 0) return;
    if (!tty && handle == 1 && m.config().hold_output) {
        const uint64_t now = m.time_us();
        if (held.empty()) held_since_us = now;
        held.append(reinterpret_cast<const char*>(bytes), count);
        if (held.size() >= kHeldBytes || now - held_since_us >= kHeldUs) m.dos().release_output();
        return;
    }
    m.dos().release_output();  // what went to standard output before this goes first
    if (!tty) return write_all(fd, bytes, count);
    // On the terminal the text also lands in the screen model. A NUL shows as a blank,
    // and a line wraps at column 80 whatever the terminal's width, as on the PC's screen.
    // Control bytes other than those DOS output uses (ESC and the C1 controls among them)
    // show as '?': bytes from a file or a name must not drive the user's terminal.
    std::string shown;
    shown.reserve(count + 8);
    for (size_t i = 0; i < count; ++i) {
        uint8_t c = bytes[i];
        bool wrapped = m.text().console_out(c);
        bool c1 = c >= 0x80 && c <= 0x9F && !shown.empty() && uint8_t(shown.back()) == 0xC2;  // UTF-8 of a C1
        if (c1) shown.back() = '?';
        if (c == 0) shown += ' ';
        else shown += terminal_control(c) || c1 ? '?' : char(c);
        if (wrapped) shown += "\r\n";
    }
    write_all(fd, reinterpret_cast<const uint8_t*>(shown.data()), shown.size());
}

void Dos::display_char(uint8_t c) {
    impl_->m.activity();
    impl_->check_break();
    impl_->console_write(1, &c, 1);
}

void Dos::print_string(const char* text) { print_string(text, 0xFFFF); }

void Dos::print_string(const char* text, size_t limit) {
    impl_->m.activity();
    impl_->check_break();
    const void* end = std::memchr(text, '$', limit);
    size_t n = end ? size_t(static_cast<const char*>(end) - text) : limit;
    impl_->console_write(1, reinterpret_cast<const uint8_t*>(text), n);
}

// 06h and 08h hand out an extended key (character 00h or E0h) as 00h, then its scan code.
static uint8_t take_key(Dos::Impl& d) {
    if (d.pending_scan) {
        uint8_t c = d.pending_scan;
        d.pending_scan = 0;
        return c;
    }
    uint16_t key = d.m.keyboard().pop();
    uint8_t c = uint8_t(key);
    if (c == 0x00 || c == 0xE0) {
        d.pending_scan = uint8_t(key >> 8);
        return 0;
    }
    return c;
}

bool Dos::direct_console_input(uint8_t& c) {
    impl_->m.poll_input();
    if (!impl_->pending_scan && !impl_->m.keyboard().waiting()) return false;
    c = take_key(*impl_);
    return true;
}

bool Dos::console_status() {
    impl_->check_break();
    impl_->m.poll_input();
    return impl_->pending_scan || impl_->m.keyboard().waiting();
}

uint8_t Dos::input_no_echo() {
    for (;;) {
        impl_->check_break();
        if (impl_->pending_scan || impl_->m.keyboard().waiting()) return take_key(*impl_);
        if (impl_->m.input_exhausted()) return take_key(*impl_);  // Esc: no key can come any more
        impl_->m.wait_for_input();
    }
}

}  // namespace pc
