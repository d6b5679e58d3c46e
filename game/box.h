#pragma once
// The gift box `box`: a box that shows up on the meadow now and then, only while a rewarded
// advert is loaded or the player holds skip-ads tickets. A buddy dragged onto it dances on it,
// and 3 s later the box reward window offers the box's candies (and 5 rubies) for an advert or a
// ticket. The box is a drop target of the drag controller and an advert offer on the field.
//
// The buddies are reached through `giftBoxBuddies` and the advert service through `adsOffers`,
// both in `BoxLinks` (the advert link left empty is served by the device's); the reward window,
// the tickets, the balances, the catalogue, the grid, the window queue and the flights through the
// registry.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "game/adsoffers.h"
#include "game/drag_control.h"
#include "game/links_listing.h"
#include "game/skelview.h"

namespace ql {

class animInstance;
class fxdrag;
class iconBubble;
struct MainData;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

// The record the box reward window is shown with. It calls exactly one callback.
struct boxRewardParams {
    std::string type;   // "drag_wgt_candy": `value` is candies; other kinds: rubies
    std::string value;  // a candyAmount, or a whole number of rubies
    std::function<void()> complet, error, cancel;
};

// What the box reward window offers the box (the window module implements it).
class boxRewardWindow {
public:
    virtual ~boxRewardWindow() = default;
    virtual void showBoxReward(const boxRewardParams& params) = 0;
};

// The buddy on the box: pinned dancing at a point, then let go again.
class giftBoxBuddies {
public:
    virtual ~giftBoxBuddies() = default;
    // The buddy's release point on screen, read through the buddy's own layer.
    virtual eng::Point pointOf(buddy* b) = 0;
    virtual std::string colorOf(buddy* b) = 0;
    // Keeps the buddy alive while the box holds it.
    virtual std::shared_ptr<void> hold(buddy* b) = 0;
    virtual void pinDancing(buddy* b, double x, double y) = 0;
    virtual void release(buddy* b) = 0;
};

// The box's advert service and the meadow's buddies: the tests stand in for each.
struct BoxLinks {
    std::shared_ptr<adsOffers> adverts;
    std::shared_ptr<giftBoxBuddies> buddies;
};
QL_LINKS(BoxLinks, adverts, buddies);
QL_LINKS_SERVED(BoxLinks, adverts);

// The live buddies of the registry's buddy manager.
std::shared_ptr<giftBoxBuddies> registryGiftBoxBuddies();

// The candies of a box: 12 (16.8 for a VIP or real kind) times the hybrid reward, held between
// half of that and all of it by 2.4 times the balance, and at least 18000. An empty hybrid reward
// counts as 0.
std::string boxCandies(const std::optional<std::string>& hybrid, const std::string& balance,
                       bool vip);

// The picture maker of the box rigs: slots named in `pictures` show that frame ("" shows
// nothing), the others their own attachment's picture.
BoundSkeleton::ImageMaker boxSlotPictures(std::shared_ptr<const sheetList> sheets,
                                          std::map<std::string, std::string> pictures);

class box : public eng::Group, public dropTarget, public adsObject {
public:
    static constexpr double kHideSeconds = 150;
    static constexpr double kRetrySeconds = 10;
    static constexpr double kDanceMs = 3000;

    explicit box(BoxLinks links = {});
    ~box() override;
    BoxLinks& links() { return links_; }

    // Builds the box hidden in the field layer; the countdown starts after tutorial step 8.
    static std::shared_ptr<box> init(const MainData& main_data, BoxLinks links = {});

    void show();
    void hide(std::optional<double> seconds = std::nullopt) override;
    void newCountdown(std::optional<double> seconds = std::nullopt);
    void redraw();
    void open(std::function<void()> reward);
    void setPosition(double x, double y);
    std::string get_type_box() const { return "drag_wgt_candy"; }

    bool checkShowDrag(buddy* b) override;
    void showDrag() override;
    void hideDrag() override;
    bool dropObject(buddy* b) override;
    void completeCustOpenBox(buddy* b);
    // The tap's release: the portrait bubble in or out, then 2 s of passing taps through.
    bool tap(double nowMs);

    std::string state = "tap_wgt";
    std::string animname;
    bool open_box_drag = false;
    bool bubbleShown = false;
    eng::TimerPtr timer;
    std::optional<double> timeClickable;
    double sortY = 0;
    std::shared_ptr<animInstance> anim;
    std::shared_ptr<fxdrag> fxdrag_;
    std::shared_ptr<iconBubble> bubble;  // 100 units above the box's point

    // The buddy held on the box, if any.
    buddy* pinned() const { return pinned_; }
    // The lengths in seconds of its latest countdowns, oldest first; a restart replaces the
    // timer, so this is what shows how often it was restarted. Short: the retries never end.
    const std::deque<double>& countdowns() const { return countdowns_; }
    static constexpr size_t kCountdownsKept = 8;

private:
    bool offerAvailable();
    void releaseBuddy();
    void playAnim(const std::string& name);
    std::shared_ptr<const sheetList> sheets_;
    BoxLinks links_;
    buddy* pinned_ = nullptr;
    std::deque<double> countdowns_;
    std::shared_ptr<void> held_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The live scene's gift box, found in its depth-sort list, or null (no scene, or not built yet).
std::shared_ptr<box> currentGiftBox();

}  // namespace ql
