// Files that replace their name only once whole (create_staged, commit), the way careful
// host tools replace files: written beside it under a temporary name, flushed to the
// disk, then renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include "pc/dos/dos_impl.h"
#include "pc/dos/host_names.h"
#include "pc/dos/signal_cleanup.h"
#include "pc/virtual_pc.h"

namespace pc {

namespace {

constexpr size_t kShownName = 200;  // of the target's name in the temporary's (NAME_MAX is 255)

// A name of the form ".NAME.XXXXXX" beside the target, not yet taken.
int create_temporary(const std::string& dir, const std::string& last, std::string& path) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long salt = (unsigned long)getpid() * 2654435761u ^ (unsigned long)time(nullptr) ^ ++counter * 40503u;
        char suffix[8];
        for (int i = 0; i < 6; ++i) suffix[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(salt >> (5 * i)) % 36];
        suffix[6] = 0;
        path = dir + "." + last.substr(0, kShownName) + "." + suffix;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void sync_directory(const std::string& target) {
    std::string dir, last;
    split_path(target, dir, last);
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);  // the rename on the disk too; a file system that cannot is no error
    ::close(fd);
}

}  // namespace

DosResult Dos::create_staged(const char* name) {
    impl_->m.file_call();
    std::string host = dos_to_host(name);
    if (host.empty()) return dos_fail(kPathNotFound);
    std::string target = resolve_for_create(host, impl_->typed_words);
    int mode = -1;
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        // The file replaced is the one a link leads to; it must be a disk file the user may
        // write (a pipe or device is never renamed over).
        if (!S_ISREG(st.st_mode)) return dos_fail(kAccessDenied);
        char* real = realpath(target.c_str(), nullptr);
        if (!real) return dos_fail(kAccessDenied);
        target = real;
        std::free(real);
        int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) return dos_fail(dos_error_from_errno(errno, kPathNotFound));
        ::close(probe);
        mode = int(st.st_mode & 07777);
    }
    std::string dir, last;
    split_path(target, dir, last);
    Impl::Staged staged;
    staged.target = target;
    staged.mode = mode;
    int fd;
    {
        signal_cleanup::Hold hold;  // no signal between the file's creation and its listing
        fd = create_temporary(dir, last, staged.temporary);
        if (fd < 0) return dos_fail(dos_error_from_errno(errno, kPathNotFound));
        staged.cleanup_slot = signal_cleanup::add(staged.temporary);
    }
    DosResult r = impl_->add_handle(fd);
    if (!r.ok()) {
        ::unlink(staged.temporary.c_str());
        signal_cleanup::remove(staged.cleanup_slot);
        return r;
    }
    impl_->staged[uint16_t(r.value)] = staged;
    return r;
}

DosResult Dos::commit(uint16_t handle) {
    impl_->m.file_call();
    int fd = impl_->host_fd(handle);
    if (fd < 0) return dos_fail(kInvalidHandle);
    // A pipe or device has nothing to flush (EINVAL).
    if (::fsync(fd) != 0 && errno != EINVAL)
        return dos_fail(errno == ENOSPC || errno == EDQUOT ? kDiskFull : kAccessDenied);
    auto it = impl_->staged.find(handle);
    if (it == impl_->staged.end()) return {};
    Impl::Staged& s = it->second;
    if (s.mode >= 0) (void)::fchmod(fd, mode_t(s.mode));  // as the file it replaces
    {
        signal_cleanup::Hold hold;  // renamed and unlisted as one step
        if (::rename(s.temporary.c_str(), s.target.c_str()) != 0)
            return dos_fail(dos_error_from_errno(errno, kPathNotFound));
        signal_cleanup::remove(s.cleanup_slot);
    }
    sync_directory(s.target);
    impl_->staged.erase(it);
    return {};
}

void Dos::Impl::discard_staged(uint16_t handle) {
    auto it = staged.find(handle);
    if (it == staged.end()) return;
    ::unlink(it->second.temporary.c_str());
    signal_cleanup::remove(it->second.cleanup_slot);
    staged.erase(it);
}

}  // namespace pc
