/*
 * Opens a shared library in the constructor and looks symbols up in it; after a failed open,
 * lookups give null without logging again.
 */
#include "engine/core/dynlib.h"

#include <dlfcn.h>

#include "engine/core/log.h"

namespace eng {

DynLibrary::DynLibrary(const char* soname) : soname_(soname) {
    // RTLD_NOW makes unresolved functions fail here, not at a later call.
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        log("ERROR: cannot load " + soname_ + ": " + (why ? why : "unknown error"));
    }
}

void* DynLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    void* p = dlsym(handle_, name);
    if (!p) log("ERROR: " + soname_ + " has no " + name);
    return p;
}

}  // namespace eng
