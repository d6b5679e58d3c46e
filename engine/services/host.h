#pragma once
#include <functional>

namespace eng {

class Clock;
class Paths;
class Group;
class Device;
struct Screen;

// What the device services use of the engine around them. The engine hands these parts in, so
// the services sit below the frame loop that composes them.
struct ServiceHost {
    Clock& clock;    // game time (ms) for timed answers, the device clock for notifications
    Paths& paths;    // the documents folder of the desktop's records
    Screen& screen;  // the visible area, which the advert overlay covers
    Group& stage;    // where the advert overlay is shown
    Device& device;  // the other services (a stand-in may answer through a native alert)
    // Runs a callback so that an exception in it is reported and the frame goes on.
    std::function<void(const char*, const std::function<void()>&)> guard;
};

}  // namespace eng
