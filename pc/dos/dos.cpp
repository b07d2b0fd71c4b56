// First cut of the DOS services: plain POSIX files and console. Case-insensitive
// names, search, memory blocks and break handling come with the full DOS.
#include "pc/dos/dos.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <map>
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {

// Maps DOS file handles to POSIX descriptors and holds the state the calls share: open files, the
// DTA pointer, the strategy word and the vectors. File calls turn their handle into a descriptor
// through host_fd and report errors through fail. Console output goes through write on handle 1,
// while console input comes from the machine's keyboard. Search, memory block and clock calls give
// fixed answers without asking the host.
struct Dos::Impl {
    explicit Impl(Machine& machine) : m(machine) {}
    Machine& m;
    std::map<uint16_t, int> fds;
    uint8_t* dta = nullptr;
    uint16_t strategy = 0;
    FarPtr vectors[256] = {};
    // Handles 0-2 come from the configuration at each call and never enter fds, so close refuses
    // them and the destructor leaves their descriptors open. An unknown handle gives -1.
    int host_fd(uint16_t h) {
        if (h == 0) return m.config().in_fd;
        if (h == 1) return m.config().out_fd;
        if (h == 2) return m.config().err_fd;
        auto it = fds.find(h);
        return it == fds.end() ? -1 : it->second;
    }
    uint16_t add(int fd) {
        // The search restarts at 5 each time, so a closed number is reused first: with 5 and 7
        // open, the next file gets 6.
        uint16_t h = 5;
        while (fds.count(h)) ++h;
        fds[h] = fd;
        return h;
    }
};

Dos::Dos(Machine& m) : impl_(new Impl(m)) {}
Dos::~Dos() {
    for (auto& [h, fd] : impl_->fds) ::close(fd);
    delete impl_;
}

void Dos::display_char(uint8_t c) { write(1, &c, 1); }
void Dos::print_string(const char* text) {
    // Without a '$' the text runs to its NUL; "Hi$x" writes 2 bytes.
    const char* end = std::strchr(text, '$');
    write(1, text, uint32_t(end ? end - text : std::strlen(text)));
}
bool Dos::direct_console_input(uint8_t& c) {
    // Asked before pop, so a call with no key waiting returns at once and leaves c as it was.
    if (!impl_->m.keyboard().waiting()) return false;
    c = uint8_t(impl_->m.keyboard().pop());
    return true;
}
bool Dos::console_status() { return impl_->m.keyboard().waiting(); }
uint8_t Dos::input_no_echo() { return uint8_t(impl_->m.keyboard().pop()); }

static DosResult fail(uint16_t code) { return {true, code}; }

DosResult Dos::create(const char* name, uint16_t) {
    int fd = ::open(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return fail(kAccessDenied);
    return {false, impl_->add(fd)};
}
DosResult Dos::open(const char* name, uint8_t mode) {
    // Only the low two bits choose the access, so 42h opens for reading and writing, as does 3.
    int flags = (mode & 3) == 0 ? O_RDONLY : (mode & 3) == 1 ? O_WRONLY : O_RDWR;
    int fd = ::open(name, flags);
    if (fd < 0) return fail(kFileNotFound);
    return {false, impl_->add(fd)};
}
DosResult Dos::close(uint16_t handle) {
    auto it = impl_->fds.find(handle);
    if (it == impl_->fds.end()) return fail(kInvalidHandle);
    ::close(it->second);
    impl_->fds.erase(it);
    return {};
}
DosResult Dos::read(uint16_t handle, void* buffer, uint32_t count) {
    int fd = impl_->host_fd(handle);
    if (fd < 0) return fail(kInvalidHandle);
    uint32_t done = 0;
    // One host read may bring less than asked, as from a pipe: after 300 of 1000 bytes the next
    // asks for 700 at buffer + 300. End of file ends the loop with a short count and carry clear.
    while (done < count) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n <= 0) break;
        done += uint32_t(n);
    }
    return {false, done};
}
DosResult Dos::write(uint16_t handle, const void* buffer, uint32_t count) {
    int fd = impl_->host_fd(handle);
    if (fd < 0) return fail(kInvalidHandle);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
        if (n <= 0) break;
        done += uint32_t(n);
    }
    return {false, done};
}
DosResult Dos::seek(uint16_t handle, int32_t offset, uint8_t whence) {
    int fd = impl_->host_fd(handle);
    if (fd < 0) return fail(kInvalidHandle);
    // Any whence other than 0 or 1 counts from the end of the file.
    off_t r = ::lseek(fd, offset, whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END);
    if (r < 0) return fail(1);
    return {false, uint32_t(r)};
}
DosResult Dos::file_date(uint16_t, FileDate& out) { out = {}; return {}; }
// Device and inode together identify a file, so handles opened under two names of it give equal
// pairs. Both outputs are set only on success.
bool Dos::file_identity(uint16_t handle, uint64_t& device, uint64_t& inode) {
    struct stat st{};
    int fd = impl_->host_fd(handle);
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}
void Dos::set_dta(uint8_t* dta) { impl_->dta = dta; }
DosResult Dos::find_first(const char*, uint16_t) { return fail(kNoMoreFiles); }
DosResult Dos::find_next() { return fail(kNoMoreFiles); }
DosResult Dos::allocate(uint16_t) { return {false, 0x2000}; }
uint16_t Dos::largest_free() const { return 0; }
DosResult Dos::free(uint16_t) { return {}; }
DosResult Dos::resize(uint16_t, uint16_t) { return {}; }
uint16_t Dos::get_strategy() const { return impl_->strategy; }
DosResult Dos::set_strategy(uint16_t s) { impl_->strategy = s; return {}; }
uint16_t Dos::psp_segment() const { return 0x1000; }
const char* Dos::command_tail() const { return ""; }
void Dos::set_vector(uint8_t n, FarPtr h) { impl_->vectors[n] = h; }
// A uint8_t index cannot pass the 256 entries, so no range check is needed.
FarPtr Dos::get_vector(uint8_t n) const { return impl_->vectors[n]; }
TimeOfDay Dos::time_of_day() { return {0, 0, 0, 0}; }
uint8_t Dos::set_date(uint16_t, uint8_t, uint8_t) { return 0xFF; }
// The throw unwinds the program's frames, running their destructors on the way to the handler.
void Dos::exit(uint8_t code) { throw ProgramExit{code}; }

}  // namespace pc
