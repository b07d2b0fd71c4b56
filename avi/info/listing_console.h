// Console steps shared by the two listings.
#pragma once
#include <string_view>

namespace flicka {

struct Context;

// Clears the text screen and puts the cursor at the top left.
void clear_listing_screen(Context& c);
// Waits for a key; false when the user stopped instead (status set).
bool wait_for_key(Context& c);
// The current file name up to its NUL, at most 64 characters.
std::string_view listed_name(Context& c);

}  // namespace flicka
