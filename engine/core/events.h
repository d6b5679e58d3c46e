#pragma once
#include <memory>
#include <string>

namespace eng {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    int id = 0;           // one id per finger for the whole gesture
    double x = 0, y = 0;  // content coordinates
    double xStart = 0, yStart = 0;
    double time = 0;  // ms since launch
    // The object the event is being delivered to.
    DisplayObject* target = nullptr;
    // True when delivered because the target holds the touch's focus.
    bool focused = false;
};

struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;
    double time = 0;
    DisplayObject* target = nullptr;
};

struct KeyEvent {
    std::string keyName;  // "back", "escape", "f12", ...
    bool down = true;     // key-down or key-up
};

enum class SystemEventType {
    ApplicationStart,
    ApplicationSuspend,
    ApplicationResume,
    ApplicationExit
};

struct SystemEvent {
    SystemEventType type;
};

struct FrameEvent {
    double time = 0;     // ms since launch
    double frameMs = 0;  // length of this frame
};

const char* toString(TouchPhase p);
const char* toString(SystemEventType t);

}  // namespace eng
