// Kept apart from the tests: Xlib's headers name types (Screen, Window) the engine names too.
#include "x_pixels.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sdltest {

#if defined(QL_TEST_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>

namespace {
// Code of the last X error caught, zero if none since the reset; a global because an Xlib handler
// gets no user data.
int xError = 0;
int keepXError(Display*, XErrorEvent* e) {
    xError = e->error_code;
    return 0;
}
}  // namespace

bool readXWindow(SDL_Window* window, int w, int h, std::vector<uint32_t>& rgb, std::string& why) {
    SDL_SysWMinfo info;
    // SDL reads this version to decide which struct layout to fill, so it is set before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        why = "not an X11 window";
        return false;
    }
    Display* d = info.info.x11.display;
    XSync(d, False);
    xError = 0;
    // Xlib's default handler ends the process, so this one records the error instead. The sync
    // before it leaves errors of earlier requests to the previous handler.
    auto* before = XSetErrorHandler(keepXError);
    XImage* img = XGetImage(d, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    XSync(d, False);
    XSetErrorHandler(before);
    if (!img || xError) {
        why = "XGetImage failed (X error " + std::to_string(xError) + ")";
        if (img) XDestroyImage(img);
        return false;
    }
    // Rows run top to bottom without padding: with w = 10, pixel (3, 2) lands at index 23.
    rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgb[static_cast<size_t>(y) * w + x] =
                static_cast<uint32_t>(XGetPixel(img, x, y) & 0xFFFFFFu);
    XDestroyImage(img);
    return true;
}
#else
bool readXWindow(SDL_Window*, int, int, std::vector<uint32_t>&, std::string& why) {
    why = "built without X11";
    return false;
}
#endif

}  // namespace sdltest
