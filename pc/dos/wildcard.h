// DOS wildcard patterns over host names of any length.
#pragma once
#include <string_view>

namespace pc {

// `*` matches any run of characters, `?` any one character, letters match without
// regard to case. As on DOS, "*.*" matches every name (with or without a dot),
// and a pattern ending in "." matches only names without one.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace pc
