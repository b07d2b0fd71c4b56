/*
 * Turns the names a DOS program gives into host paths. dos_to_host changes only the text;
 * resolve_existing and resolve_for_create take its result and consult the disk, replacing each
 * component by the entry that matches it in any case. Both rest on resolve_parent, which works
 * downwards one level at a time, because a directory can be searched only once the spelling of
 * those above it is known.
 */
#include "pc/dos/host_names.h"
#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cctype>

namespace pc {

std::string dos_to_host(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        name.remove_prefix(2);
    std::string out(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "A/B" gives "A/" and "B", and "/B" gives "/" and "B". `dir` is written before `host` is last
// read, so the two must not be the same string.
void split_path(const std::string& host, std::string& dir, std::string& last) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) { dir.clear(); last = host; return; }
    dir = host.substr(0, slash + 1);
    last = host.substr(slash + 1);
}

static bool exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.empty() ? "." : path.c_str(), &st) == 0;
}

// The entry of directory `dir` ("" = current) spelled like `name` in any case.
static std::string match_in_dir(const std::string& dir, const std::string& name) {
    if (exists(dir + name)) return name;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        // readdir has no fixed order, so the smallest spelling is kept to make the choice
        // repeatable: "README" wins over "Readme".
        if (equal_ignoring_case(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    ::closedir(d);
    return best;
}

// Resolves every component of `host` except the last; false when one is missing.
static bool resolve_parent(const std::string& host, std::string& resolved, std::string& last) {
    std::string dir;
    split_path(host, dir, last);
    resolved.clear();
    size_t pos = 0;
    if (!dir.empty() && dir[0] == '/') { resolved.assign(1, '/'); pos = 1; }
    while (pos < dir.size()) {
        // split_path leaves `dir` ending in a slash, so this search always finds one and `slash +
        // 1` cannot wrap.
        size_t slash = dir.find('/', pos);
        std::string part = dir.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty()) continue;
        if (part == "." || part == "..") { resolved += part + "/"; continue; }
        std::string found = match_in_dir(resolved, part);
        if (found.empty()) return false;
        resolved += found + "/";
    }
    return true;
}

std::string resolve_existing(const std::string& host) {
    std::string parent, last;
    if (host.empty() || !resolve_parent(host, parent, last)) return {};
    // A path ending in a slash names the directory itself, which is already resolved in `parent`;
    // there is no last name to search for.
    if (last.empty() || last == "." || last == "..") return exists(parent + last) ? parent + last : std::string();
    std::string found = match_in_dir(parent, last);
    return found.empty() ? std::string() : parent + found;
}

std::string resolve_for_create(const std::string& host, const std::vector<std::string>& spellings) {
    std::string existing = resolve_existing(host);
    if (!existing.empty()) return existing;
    std::string parent, last;
    if (!resolve_parent(host, parent, last)) return host;  // the create then fails: no such directory
    for (const std::string& word : spellings) {
        std::string typed = dos_to_host(word);
        // If the user typed "Out.Txt" and the program creates "OUT.TXT", the file becomes
        // "Out.Txt". The whole paths must agree, but only the last component is taken from the
        // typed word.
        if (!equal_ignoring_case(typed, host)) continue;
        std::string dir, typed_last;
        split_path(typed, dir, typed_last);
        return parent + typed_last;
    }
    return parent + last;
}

}  // namespace pc
