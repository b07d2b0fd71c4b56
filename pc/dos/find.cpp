// Disk transfer area and file search (1Ah, 4Eh, 4Fh) over host directories.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include "pc/dos/dos_impl.h"
#include "pc/dos/host_names.h"
#include "pc/dos/wildcard.h"
#include "pc/virtual_pc.h"

namespace pc {

namespace {

constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kDirectory = 0x10, kArchive = 0x20;
// Where the name starts in the DTA. report_next subtracts this from the unsigned DTA size, so a
// size below 0x1E must not be stored there: the difference would wrap.
constexpr size_t kNameOffset = 0x1E;

// Orders names without regard to case, with byte order as the last tie-break, so "A.TXT" and
// "a.txt" keep a fixed order whatever order readdir listed them in.
bool by_name(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

void Dos::set_dta(uint8_t* dta) { set_dta(dta, kDtaMinimum); }

void Dos::set_dta(uint8_t* dta, size_t size) {
    impl_->dta = dta;
    impl_->dta_size = std::max(size, kDtaMinimum);
}

// Fills the DTA with the next entry that fits it; false when none is left.
static bool report_next(Dos::Impl& d) {
    while (d.next_found < d.found.size()) {
        const std::string& name = d.found[d.next_found++];
        // The closing NUL needs room too: a 0x80-byte DTA leaves 128 - 30 = 98 bytes, so names of
        // up to 97 characters are reported.
        if (name.size() + 1 > d.dta_size - kNameOffset) continue;  // would not fit the caller's DTA
        struct stat st{};
        std::string path = d.found_dir + name;
        if (::stat(path.c_str(), &st) != 0) continue;  // gone since the search began
        uint8_t attr = S_ISDIR(st.st_mode) ? kDirectory : kArchive;
        if (::access(path.c_str(), W_OK) != 0) attr |= kReadOnly;
        if (name[0] == '.') attr |= kHidden;
        FileDate when = dos_date_of(long(st.st_mtime));
        // The field has four bytes, so a larger file reports 0xFFFFFFFF instead of a wrapped size.
        uint32_t size = S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
        uint8_t* dta = d.dta;
        dta[0x15] = attr;
        dta[0x16] = uint8_t(when.time);
        dta[0x17] = uint8_t(when.time >> 8);
        dta[0x18] = uint8_t(when.date);
        dta[0x19] = uint8_t(when.date >> 8);
        for (int i = 0; i < 4; ++i) dta[0x1A + i] = uint8_t(size >> (8 * i));
        std::memcpy(dta + kNameOffset, name.c_str(), name.size() + 1);
        return true;
    }
    return false;
}

DosResult Dos::find_first(const char* pattern, uint16_t attributes) {
    impl_->m.file_call();
    Impl& d = *impl_;
    // The search lives in found, found_dir and next_found, not in the DTA, so a new search ends
    // the one before. Clearing first leaves find_next nothing stale to report if this call fails.
    d.found.clear();
    d.next_found = 0;
    if (!d.dta) return {true, kNoMoreFiles};
    std::string host = dos_to_host(pattern);
    std::string dir, last;
    split_path(host, dir, last);
    if (last.empty()) return {true, kNoMoreFiles};
    std::string resolved_dir = dir;
    if (!dir.empty() && dir != "/") {
        // The closing slash is cut off, so "DATA/" is looked up as "DATA". The root is excluded
        // above because it would become an empty string, for which resolve_existing finds nothing.
        resolved_dir = resolve_existing(dir.substr(0, dir.size() - 1));
        if (resolved_dir.empty()) return {true, kPathNotFound};
        resolved_dir += "/";
    }
    d.found_dir = resolved_dir;
    DIR* h = ::opendir(resolved_dir.empty() ? "." : resolved_dir.c_str());
    if (!h) return {true, kPathNotFound};
    while (dirent* e = ::readdir(h)) {
        std::string name = e->d_name;
        if (!wildcard_match(last, name)) continue;
        bool hidden = name[0] == '.';
        // This holds back "." and ".." as well, which also need the directory bit below.
        if (hidden && !(attributes & (kHidden | kSystem))) continue;
        struct stat st{};
        if (::stat((resolved_dir + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) ? !(attributes & kDirectory) : !S_ISREG(st.st_mode)) continue;
        d.found.push_back(name);
    }
    ::closedir(h);
    std::sort(d.found.begin(), d.found.end(), by_name);
    // The DTA's first 21 bytes are DOS's own search record; keep ours off the program's data.
    std::memset(d.dta, 0, 0x15);
    if (!report_next(d)) return {true, kFileNotFound};
    return {};
}

DosResult Dos::find_next() {
    Impl& d = *impl_;
    // The entry goes to the DTA set now, which need not be the one find_first filled.
    if (!d.dta || !report_next(d)) return {true, kNoMoreFiles};
    return {};
}

}  // namespace pc
