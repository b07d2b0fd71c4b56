// SDL2 is loaded when first needed, not linked: a program that never shows a window nor
// plays a sound (a decode to a file, a listing) starts without SDL2 and the many libraries
// it pulls in, which would cost it several megabytes and part of its start-up time. The
// window's and the sound's entry points are each looked up by name on one handle.
#pragma once
#include <dlfcn.h>

namespace pc {

struct SdlLibraryHandle {
    void* handle = nullptr;  // kept loaded until the process ends
    bool ok = false;         // the library and every entry point looked up were found

    SdlLibraryHandle() : handle(dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL)), ok(handle != nullptr) {}
    template <typename F>
    void load(F& f, const char* name) {
        f = handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
        if (!f) ok = false;
    }
};

}  // namespace pc
