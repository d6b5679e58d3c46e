#pragma once
#include <string>

namespace eng {

class Engine;
struct DrawList;
class AudioOutput;

// What a platform backend does for the engine: input, presenting a frame, sound, screenshots.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Whether frames follow the wall clock (a window) or run as fast as the CPU allows.
    virtual bool realTime() const = 0;
    // Queues input and system events into the engine; false when the window was closed.
    virtual bool pollInput(Engine&) { return true; }
    virtual void present(const DrawList&) {}
    // Draws the list into a picture file; false when the backend cannot.
    virtual bool saveScreenshot(const DrawList&, const std::string& path) {
        (void)path;
        return false;
    }
    virtual AudioOutput* audioOutput() { return nullptr; }
};

}  // namespace eng
