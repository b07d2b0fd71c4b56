/*
 * Matches a whole name against a whole DOS pattern. wildcard_match settles the cases where a dot
 * in the pattern need not appear in the name, and glob compares character by character.
 */
#include "pc/dos/wildcard.h"
#include <cctype>

namespace pc {

static bool same(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Iterative glob with one backtrack point: linear in practice, no recursion depth.
static bool glob(std::string_view p, std::string_view n) {
    size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], n[ni])))) { ++pi; ++ni; continue; }
        if (pi < p.size() && p[pi] == '*') { star = pi++; mark = ni; continue; }
        if (star == std::string_view::npos) return false;
        // On a mismatch the last `*` takes one more character. For "*ab" and "aab" it first takes
        // nothing and fails at the second letter, then takes "a" and matches the rest.
        pi = star + 1;
        ni = ++mark;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
        // "NAME.*" also matches "NAME" with no extension.
        std::string_view base = pattern.substr(0, pattern.size() - 2);
        if (name.find('.') == std::string_view::npos && glob(base, name)) return true;
    }
    if (!pattern.empty() && pattern.back() == '.' && pattern.find('.') == pattern.size() - 1)
        return name.find('.') == std::string_view::npos && glob(pattern.substr(0, pattern.size() - 1), name);
    return glob(pattern, name);
}

}  // namespace pc
