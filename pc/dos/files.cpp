// File handles (3Ch, 3Dh, 3Eh, 3Fh, 40h, 41h, 42h, 5700h) over host descriptors, and
// the host's bulk copy between two of them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <algorithm>
#include <ctime>
#include <vector>
#include "pc/dos/dos_impl.h"
#include "pc/dos/host_names.h"
#include "pc/host/host.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"

namespace pc {

namespace {

constexpr uint16_t kFirstHandle = 5;  // 3 and 4 are AUX and PRN on DOS
constexpr uint16_t kLastHandle = 254;
constexpr uint32_t kCopyBuffer = 2 << 20;  // the read and write fall-back of copy()
constexpr off_t kPageBytes = 4096;

// The DOS name's directory exists (so a missing file is 2, a missing directory 3).
uint16_t missing_code(const std::string& host) {
    std::string dir, last;
    split_path(host, dir, last);
    if (dir.empty() || dir == "/") return kFileNotFound;
    return resolve_existing(dir.substr(0, dir.size() - 1)).empty() ? kPathNotFound : kFileNotFound;
}

}  // namespace

int Dos::Impl::host_fd(uint16_t h) const {
    if (h == 0) return m.config().in_fd;
    if (h == 1) return m.config().out_fd;
    if (h == 2) return m.config().err_fd;
    auto it = fds.find(h);
    return it == fds.end() ? -1 : it->second;
}

DosResult dos_fail(uint16_t code) { return {true, code}; }

uint16_t dos_error_from_errno(int e, uint16_t not_found) {
    switch (e) {
    case ENOENT: return not_found;
    case ENOTDIR: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyFiles;
    default: return kAccessDenied;
    }
}

DosResult Dos::Impl::add_handle(int fd) {
    for (uint16_t h = kFirstHandle; h <= kLastHandle; ++h)
        if (!fds.count(h)) {
            fds[h] = fd;
            return {false, h};
        }
    ::close(fd);
    return dos_fail(kTooManyFiles);
}

DosResult Dos::create(const char* name, uint16_t attributes) {
    impl_->m.file_call();
    std::string host = dos_to_host(name);
    if (host.empty()) return dos_fail(kPathNotFound);
    std::string path = resolve_for_create(host, impl_->typed_words);
    mode_t mode = (attributes & 0x01) ? 0444 : 0666;  // read-only attribute
    // A pipe or device (/dev/stdout into a pipe) is opened for writing only: holding its
    // read end too would keep a pipe open after its reader has gone, and hang the writer.
    struct stat existing{};
    bool device = ::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode);
    int access = device ? O_WRONLY : O_RDWR;
    int fd = ::open(path.c_str(), access | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return dos_fail(dos_error_from_errno(errno, kPathNotFound));
    struct stat st{};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return dos_fail(kAccessDenied);
    }
    return impl_->add_handle(fd);
}

DosResult Dos::open(const char* name, uint8_t mode) {
    impl_->m.file_call();
    int flags;
    switch (mode & 7) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: return dos_fail(kInvalidAccess);
    }
    std::string host = dos_to_host(name);
    std::string path = resolve_existing(host);
    if (host.empty()) return dos_fail(kFileNotFound);
    if (path.empty()) return dos_fail(missing_code(host));
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return dos_fail(kFileNotFound);
    if (S_ISDIR(st.st_mode)) return dos_fail(kAccessDenied);
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return dos_fail(dos_error_from_errno(errno, kFileNotFound));
    // Standard input opened as a file (/dev/stdin): no byte of it goes to the keyboard.
    struct stat in{};
    int in_fd = impl_->m.config().in_fd;
    if (in_fd >= 0 && !isatty(in_fd) && fstat(in_fd, &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino)
        impl_->m.keyboard().release_input();
    DosResult r = impl_->add_handle(fd);
    if (r.ok() && flags == O_RDONLY && S_ISREG(st.st_mode)) impl_->read_names[uint16_t(r.value)] = name;
    return r;
}

DosResult Dos::close(uint16_t handle) {
    impl_->m.file_call();
    if (handle <= 2) return {};  // the standard handles belong to the host: never closed
    auto it = impl_->fds.find(handle);
    if (it == impl_->fds.end()) return dos_fail(kInvalidHandle);
    ::close(it->second);
    impl_->fds.erase(it);
    impl_->read_names.erase(handle);
    if (impl_->named_handle == handle) impl_->named_handle = 0;
    impl_->discard_staged(handle);
    return {};
}

void Dos::close_all() {
    for (auto& [h, fd] : impl_->fds) {
        ::close(fd);
        impl_->discard_staged(h);
    }
    impl_->fds.clear();
    impl_->read_names.clear();
    impl_->named_handle = 0;
}

DosResult Dos::read(uint16_t handle, void* buffer, uint32_t count) {
    impl_->m.file_call();
    if (impl_->is_console(handle)) impl_->check_break();
    int fd = impl_->host_fd(handle);
    if (fd < 0) return dos_fail(kInvalidHandle);
    if (handle != impl_->named_handle) {
        auto named = impl_->read_names.find(handle);
        if (named != impl_->read_names.end()) {
            impl_->named_handle = handle;
            impl_->m.host().playing(named->second);
        }
    }
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && done == 0) return dos_fail(kAccessDenied);
        if (n <= 0) break;
        done += uint32_t(n);
    }
    return {false, done};
}

DosResult Dos::write(uint16_t handle, const void* buffer, uint32_t count) {
    impl_->m.file_call(handle == 1);
    if (handle == 1 || handle == 2) {
        impl_->check_break();
        if (impl_->host_fd(handle) < 0) return dos_fail(kInvalidHandle);
        impl_->console_write(handle, static_cast<const uint8_t*>(buffer), count);
        return {false, count};
    }
    int fd = impl_->host_fd(handle);
    if (fd < 0) return dos_fail(kInvalidHandle);
    if (count == 0) {  // DOS: a write of nothing sets the file's size to the current position
        off_t here = ::lseek(fd, 0, SEEK_CUR);
        if (here >= 0 && ::ftruncate(fd, here) != 0) return dos_fail(kAccessDenied);
        return {false, 0};
    }
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && done == 0 && errno != ENOSPC && errno != EFBIG) return dos_fail(kAccessDenied);
        if (n <= 0) break;  // disk full: DOS reports the short count, not an error
        done += uint32_t(n);
    }
    return {false, done};
}

DosResult Dos::delete_file(const char* name) {
    impl_->m.file_call();
    std::string host = dos_to_host(name);
    if (host.empty()) return dos_fail(kFileNotFound);
    std::string path = resolve_existing(host);
    if (path.empty()) return dos_fail(missing_code(host));
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return dos_fail(kFileNotFound);
    // A device is no file to delete on DOS; here it may be /dev/full, a user's FIFO or
    // a link to one (/dev/stdout).
    struct stat target{};
    bool file = S_ISREG(st.st_mode) ||
                (S_ISLNK(st.st_mode) && (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode)));
    if (!file || !(st.st_mode & 0222)) return dos_fail(kAccessDenied);
    if (::unlink(path.c_str()) != 0) return dos_fail(dos_error_from_errno(errno, kFileNotFound));
    return {};
}

namespace {

bool disk_full(int e) { return e == ENOSPC || e == EFBIG; }

// The kernel's copy; true when it finished (all copied, or the disk full), false when
// it cannot copy between these two (a pipe, a device) or the source seemed to end, so
// read and write go on from `done`.
bool kernel_copy(int in, int out, uint32_t count, uint32_t& done) {
    while (done < count) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, count - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && disk_full(errno)) return true;
        if (n <= 0) return false;  // some files read as empty here but not to read()
        done += uint32_t(n);
    }
    return true;
}

// Blocks for the bytes to come, so the file system places them in one go instead of as
// each write arrives (a good part of the copy's time); the file's size still grows only
// as they are written, and a disk that cannot hold them is found by the writes as before.
void reserve(int out, off_t at, uint32_t count) {
    if (at >= 0) (void)::fallocate(out, FALLOC_FL_KEEP_SIZE, at, off_t(count));
}

}  // namespace

DosResult Dos::copy(uint16_t from, uint16_t to, uint32_t count) {
    impl_->m.file_call();
    int in = impl_->host_fd(from), out = impl_->host_fd(to);
    if (in < 0 || out < 0) return dos_fail(kInvalidHandle);
    uint32_t done = 0;
    // The kernel's copy is faster than read and write only when both positions lie
    // alike within a page; otherwise it moves every page in two parts.
    off_t in_at = ::lseek(in, 0, SEEK_CUR), out_at = ::lseek(out, 0, SEEK_CUR);
    bool kernel = from > 2 && to > 2 && in_at >= 0 && out_at >= 0 && (in_at - out_at) % kPageBytes == 0;
    if (to > 2) reserve(out, out_at, count);
    if (kernel && kernel_copy(in, out, count, done)) return {false, done};
    std::vector<char> buffer(std::min(count - done, kCopyBuffer));
    // The first read ends on a page of the source, so that every later one reads whole pages.
    uint32_t lead = in_at >= 0 ? uint32_t((kPageBytes - (in_at + done) % kPageBytes) % kPageBytes) : 0;
    while (done < count) {
        uint32_t want = std::min<uint32_t>(count - done, uint32_t(buffer.size()));
        if (lead != 0) want = std::min(want, lead), lead = 0;
        ssize_t got = ::read(in, buffer.data(), want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && done == 0) return dos_fail(kAccessDenied);
        if (got <= 0) break;
        size_t put = 0;
        if (to == 1 || to == 2) {
            impl_->console_write(to, reinterpret_cast<const uint8_t*>(buffer.data()), size_t(got));
            put = size_t(got);
        }
        while (put < size_t(got)) {
            ssize_t n = ::write(out, buffer.data() + put, size_t(got) - put);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && done == 0 && put == 0 && !disk_full(errno)) return dos_fail(kAccessDenied);
            if (n <= 0) break;
            put += size_t(n);
        }
        done += uint32_t(put);
        if (put < size_t(got)) {  // the disk is full: what was not written is not taken either
            ::lseek(in, -off_t(size_t(got) - put), SEEK_CUR);
            break;
        }
    }
    return {false, done};
}

DosResult Dos::seek(uint16_t handle, int32_t offset, uint8_t whence) {
    impl_->m.file_call();
    int fd = impl_->host_fd(handle);
    if (fd < 0) return dos_fail(kInvalidHandle);
    if (whence > 2) return dos_fail(kInvalidFunction);
    // From the start the offset is CX:DX as an unsigned 32-bit value.
    off_t off = whence == 0 ? off_t(uint32_t(offset)) : off_t(offset);
    off_t r = ::lseek(fd, off, whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END);
    if (r < 0) return dos_fail(kInvalidFunction);
    return {false, uint32_t(std::min<off_t>(r, 0xFFFFFFFF))};
}

FileDate dos_date_of(long host_time) {
    time_t t = time_t(host_time);
    tm local{};
    localtime_r(&t, &local);
    int year = local.tm_year + 1900;
    if (year < 1980) return {0, uint16_t((1 << 5) | 1)};  // DOS dates start on 1 January 1980
    if (year > 2107) year = 2107;
    uint16_t time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    uint16_t date = uint16_t((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    return {time, date};
}

DosResult Dos::file_date(uint16_t handle, FileDate& out) {
    struct stat st{};
    int fd = impl_->host_fd(handle);
    if (fd < 0) return dos_fail(kInvalidHandle);
    if (fstat(fd, &st) != 0) return dos_fail(kAccessDenied);
    out = dos_date_of(st.st_mtime);
    return {};
}

DosResult Dos::device_info(uint16_t handle) {
    struct stat st{}, null{};
    int fd = impl_->host_fd(handle);
    if (fd < 0) return dos_fail(kInvalidHandle);
    if (fstat(fd, &st) != 0) return dos_fail(kAccessDenied);
    if (S_ISREG(st.st_mode)) return {false, 0x0002};  // drive C:
    uint16_t info = kDeviceBit;
    if (S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && st.st_rdev == null.st_rdev)
        info |= kNulDeviceBit;
    return {false, info};
}

namespace {

// The host file a DOS name leads to, without opening it.
bool stat_name(const char* name, struct stat& st) {
    std::string host = dos_to_host(name);
    std::string path = host.empty() ? "" : resolve_existing(host);
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool Dos::same_file(const char* name_a, const char* name_b) {
    struct stat a{}, b{};
    return stat_name(name_a, a) && stat_name(name_b, b) && same(a, b);
}

bool Dos::same_file(uint16_t handle, const char* name) {
    struct stat a{}, b{};
    int fd = impl_->host_fd(handle);
    return fd >= 0 && fstat(fd, &a) == 0 && stat_name(name, b) && same(a, b);
}

bool Dos::is_device(const char* name) {
    struct stat st{};
    return stat_name(name, st) && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool Dos::file_size(uint16_t handle, uint64_t& size) {
    struct stat st{};
    int fd = impl_->host_fd(handle);
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    size = uint64_t(st.st_size);
    return true;
}

}  // namespace pc
