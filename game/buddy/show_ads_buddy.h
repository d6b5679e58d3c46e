#pragma once
// The advert runner of the buddy manager: behind a full-screen, nearly transparent cover that
// swallows touches, a buddy runs in from the left to the free cell nearest (16, 20), claps, asks
// the advert service for a "static" advert at "OpenShop", and when that ended or failed runs back
// out to the left, resumes the window queue and fades out. It only leads into an interstitial
// advert, which this game does not show, so nothing starts it.

#include <memory>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_paths.h"

namespace ql {

class controlbuddy;

class adsBuddy : public std::enable_shared_from_this<adsBuddy>, public NormalMover {
public:
    static constexpr double kStep = 2;  // the walking step factor

    std::shared_ptr<eng::Group> group;
    std::shared_ptr<eng::Rect> cover;
    std::shared_ptr<animInstance> anim;
    std::vector<MoveTarget> route;
    size_t cur = 0;
    // "in", "clap", "advert", "out", "fade" or "done".
    std::string phase = "done";

    eng::Point position() const override { return {group->x, group->y}; }
    void setPosition(double x, double y) override { group->setPosition(x, y); }

    // Runs the whole scene once; a second call while it runs does nothing.
    void run(controlbuddy& manager);
    // Takes the runner, its cover and its frame step away.
    void remove();

private:
    void frame();
    void arrived();
    controlbuddy* p_ = nullptr;
    EnterFramePtr step_;
};

// Builds the runner: its skeleton, in the buddy layer, hidden until it runs.
std::shared_ptr<adsBuddy> create_ads_buddy(controlbuddy& manager);

}  // namespace ql
