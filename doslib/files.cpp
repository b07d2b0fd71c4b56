// File operations and the file search, each one DOS call.
#include "doslib/library.h"

namespace doslib {

// found_name reads this buffer, so this has to run before the first search.
void set_dta(Library& lib) { lib.machine.dos().set_dta(lib.find_buffer, sizeof lib.find_buffer); }

bool find_first(Library& lib, const char* pattern, uint16_t attributes) {
    // A kStop left from earlier is cleared here as well; quit keeps its value.
    lib.status = kAllWell;
    if (lib.machine.dos().find_first(pattern, attributes).ok()) return true;
    lib.status = kFailure;
    return false;
}

// Running out of matches is how a search normally ends, so it is not recorded as a failure.
bool find_next(Library& lib) { return lib.machine.dos().find_next().ok(); }

// On a refusal the value returned is DOS's error code, not a handle, so callers must test status
// before using it.
static uint16_t opened(Library& lib, pc::DosResult r) {
    if (!r.ok()) lib.status = kFailure;
    return uint16_t(r.value);
}

uint16_t open_file(Library& lib, const char* name) { return opened(lib, lib.machine.dos().open(name, 0)); }
uint16_t open_for_update(Library& lib, const char* name) {
    return opened(lib, lib.machine.dos().open(name, 2));
}
uint16_t create_file(Library& lib, const char* name) { return opened(lib, lib.machine.dos().create(name, 0)); }

// The signed comparison makes 0x8000 and above negative, so a marker such as 0xFFFF (-1) is
// skipped too.
void close_file(Library& lib, uint16_t handle) {
    // A handle variable never set (0) or the standard handles are left alone.
    if (int16_t(handle) > 2) lib.machine.dos().close(handle);
}

uint32_t read_file(Library& lib, uint16_t handle, void* buffer, uint32_t count) {
    if (count == 0) return 0;
    pc::DosResult r = lib.machine.dos().read(handle, buffer, count);
    // A refused read and the end of the file both give 0; the caller cannot tell them apart here.
    return r.ok() ? r.value : 0;
}

uint32_t write_file(Library& lib, uint16_t handle, const void* buffer, uint32_t count) {
    if (count == 0) return 0;  // DOS would truncate the file at a count of 0
    pc::DosResult r = lib.machine.dos().write(handle, buffer, count);
    uint32_t written = r.ok() ? r.value : 0;
    // A full disk can give a successful call with a smaller count, so the count is compared, not
    // just the result. quit is not set here; the next poll_input sets it on seeing kStop.
    if (written != count) lib.status = kStop;
    return written;
}

uint32_t copy_file(Library& lib, uint16_t from, uint16_t to, uint32_t count) {
    if (count == 0) return 0;
    pc::DosResult r = lib.machine.dos().copy(from, to, count);
    return r.ok() ? r.value : 0;
}

void delete_file(Library& lib, const char* name) {
    // The status test keeps a kStop already recorded from being lowered to kFailure.
    if (!lib.machine.dos().delete_file(name).ok() && lib.status == kAllWell) lib.status = kFailure;
}

// A refused seek (a handle that cannot seek) gives position 0 rather than DOS's error code.
uint32_t seek_file(Library& lib, uint16_t handle, uint32_t offset) {
    pc::DosResult r = lib.machine.dos().seek(handle, int32_t(offset), 0);
    return r.ok() ? r.value : 0;
}

// Leaves the file position at the end, so a caller that goes on to read must seek back first.
uint32_t seek_end(Library& lib, uint16_t handle) {
    pc::DosResult r = lib.machine.dos().seek(handle, 0, 2);
    return r.ok() ? r.value : 0;
}

uint16_t memory_setup(Library& lib, uint16_t keep_paragraphs, uint16_t allocate_paragraphs) {
    pc::Dos& dos = lib.machine.dos();
    dos.resize(dos.psp_segment(), keep_paragraphs);  // result not needed: the allocation tells
    lib.saved_strategy = dos.get_strategy();
    bool changed = lib.saved_strategy != 0;
    if (changed) dos.set_strategy(0);
    pc::DosResult r = dos.allocate(allocate_paragraphs);
    // On failure allocated_segment keeps its earlier value, which is 0 if nothing was allocated
    // before.
    if (r.ok()) lib.allocated_segment = uint16_t(r.value);
    else lib.status = kFailure;
    // Runs after a failed allocation too, so the changed strategy never outlasts this call.
    if (changed) dos.set_strategy(lib.saved_strategy);
    return lib.allocated_segment;
}

}  // namespace doslib
