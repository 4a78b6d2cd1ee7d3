// The program loads its heavy system libraries (FFmpeg, Tesseract, pocketsphinx, PulseAudio,
// giflib, qrencode, libjpeg-turbo, OpenSSL) when it first calls into them, not at exec: they
// bring in some two hundred more shared objects, whose loading and relocation took most of
// the time before the single-instance check and the toolbar, although the first seconds
// need none of them.
//
// The build writes one stub per function the program calls in those libraries
// (cmake/lazy-stubs.sh). A stub jumps through its slot; a slot first points at an entry that
// saves the argument registers and calls `zevrin_lazy_resolve` below, which opens the library,
// looks the function up and stores it in the slot, so every later call costs one indirect jump.
// The libraries are opened with RTLD_GLOBAL, as the loader would have put them in the global
// scope: code that looks up a symbol of theirs by name (OpenMP's settings through Tesseract)
// finds it once the library is in.
//
// Threads: any thread may make the first call. Opening a library twice returns the same
// handle, and two threads that resolve the same slot store the same address, so a race costs
// a second look-up, never a wrong call.
//
// Tests link the libraries directly, as before; only the program carries the stubs.

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
extern const char* const zevrin_lazy_libraries[];
extern const char* const zevrin_lazy_names[];
extern const unsigned char zevrin_lazy_library_of[];
extern const std::size_t zevrin_lazy_count;
extern void* zevrin_lazy_slots[];

void* zevrin_lazy_resolve(std::size_t index);
}

namespace {

// One handle per library, opened once; a failure ends the process as the loader's would have
// at exec, naming what is missing.
void* library(unsigned index)
{
    static std::atomic<void*> handles[256];
    void* handle = handles[index].load(std::memory_order_acquire);
    if (handle != nullptr)
        return handle;
    handle = ::dlopen(zevrin_lazy_libraries[index], RTLD_LAZY | RTLD_GLOBAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "zevrin: cannot load %s: %s\n", zevrin_lazy_libraries[index],
                     ::dlerror());
        std::abort();
    }
    handles[index].store(handle, std::memory_order_release);
    return handle;
}

} // namespace

void* zevrin_lazy_resolve(std::size_t index)
{
    if (index >= zevrin_lazy_count)
        std::abort();
    void* function = ::dlsym(library(zevrin_lazy_library_of[index]), zevrin_lazy_names[index]);
    if (function == nullptr) {
        std::fprintf(stderr, "zevrin: %s has no %s\n",
                     zevrin_lazy_libraries[zevrin_lazy_library_of[index]],
                     zevrin_lazy_names[index]);
        std::abort();
    }
    std::atomic_ref<void*>(zevrin_lazy_slots[index]).store(function, std::memory_order_release);
    return function;
}
