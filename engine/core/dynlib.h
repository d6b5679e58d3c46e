#pragma once
// Libraries that only some runs need (the HTTP client, sound output, picture decoding) are opened
// when first used rather than at process start: every library loaded at start costs each launch
// its mapping and symbol binding, also the many launches that never call it.

#include <string>

namespace eng {

class DynLibrary {
public:
    // Opens the library by its file name (such as "libcurl.so.4"); a failure is logged.
    explicit DynLibrary(const char* soname);
    // Never closed: the process keeps pointers into it.
    ~DynLibrary() = default;

    bool ok() const { return handle_ != nullptr; }
    // Resolves `name` into `fn`; false, logged, when the library lacks it.
    template <class F>
    bool get(const char* name, F*& fn) {
        fn = reinterpret_cast<F*>(symbol(name));
        return fn != nullptr;
    }

private:
    void* symbol(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
};

}  // namespace eng
