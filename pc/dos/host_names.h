// DOS file names on a POSIX host: `\` and `/` both separate directories, a drive
// prefix is dropped, and each component is matched without regard to case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// "C:\DIR\NAME.EXT" -> "/DIR/NAME.EXT" (every drive is the host's one tree),
// "C:NAME" -> "NAME"; "" stays "" (the current directory).
std::string dos_to_host(std::string_view name);

bool equal_ignoring_case(std::string_view a, std::string_view b);

// The host path of an existing file or directory whose components match `host`
// without regard to case. An exact spelling wins over other spellings; among
// those, the first in byte order. Empty when nothing matches.
std::string resolve_existing(const std::string& host);

// Where a file created under `host` goes: an existing file of that name in any case,
// else the parent directory resolved and the last component spelled as in
// `spellings` (the words the user typed) when one names the same path, else as given.
std::string resolve_for_create(const std::string& host, const std::vector<std::string>& spellings);

// Splits a host path into its directory ("" or ending in '/') and last component.
void split_path(const std::string& host, std::string& dir, std::string& last);

}  // namespace pc
