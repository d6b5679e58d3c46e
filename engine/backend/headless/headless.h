#pragma once
#include "engine/backend/backend.h"
#include "engine/display/drawlist.h"

namespace eng {

// No window and no sound: frames run as fast as the CPU allows and the last draw list is kept,
// so tests and bots can look at what would be on screen.
class HeadlessBackend : public Backend {
public:
    const char* name() const override { return "headless"; }
    bool realTime() const override { return false; }
    void present(const DrawList& l) override {
        last = l;
        ++presented;
    }
    DrawList last;
    long presented = 0;
};

}  // namespace eng
