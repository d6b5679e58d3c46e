#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace sdltest {

// What the X server shows of a window (its top left w x h pixels as 0xRRGGBB), read back from
// the server itself once it has done all asked of it; false with the reason in `why` when the
// window is not an X11 one or cannot be read.
bool readXWindow(SDL_Window* window, int w, int h, std::vector<uint32_t>& rgb, std::string& why);

}  // namespace sdltest
