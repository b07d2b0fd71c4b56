// Files to remove should a signal end the process: the temporaries of staged files.
// Signal dispositions belong to the whole process, so the list is process-wide; it is
// touched only through here.
#pragma once
#include <signal.h>
#include <string>

namespace pc::signal_cleanup {

// While one lives, the signals the list answers wait: a file created and listed, or
// renamed and unlisted, under one is never left half done by a signal.
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
private:
    sigset_t saved_;
};

// Lists a path; -1 when the list is full (the file is then removed at close only).
// Listing puts in the handlers where a signal's disposition is not theirs already.
int add(const std::string& path);
void remove(int slot);

}  // namespace pc::signal_cleanup
