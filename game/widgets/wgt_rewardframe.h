#pragma once
// What the reward windows share: a window that offers a reward for a rewarded advert or one
// skip-ads ticket. A member window derives from `wgt_rewardframe` and gets the frame (dimmer,
// rounded window in its colour, 120 units taller when it shows a ticket button, pop-in), the
// animated reward stage, the advert and ticket buttons with their disabled look, the advert flow
// and the closing that ends all of it.
//
// Whatever order an advert's outcomes arrive in (success twice, a failure then a late success,
// an outcome after the window closed), each show acts on at most one of them, and a success or a
// spent ticket pays the opening: each opening pays at most once. The window
// closes at most once (the window protocol).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display/object.h"
#include "game/globals.h"
#include "game/widgets/controlwidget.h"

namespace ql {

class animInstance;
class FontText;
class pressButton;

// The rewarded adverts as the reward windows use them.
class rewardAdverts {
public:
    virtual ~rewardAdverts() = default;
    // The advert service has started.
    virtual bool started() const = 0;
    virtual bool isLoad(const std::string& kind) const = 0;
    virtual void show_ads(const std::string& kind, const std::string& placement,
                          std::function<void()> onComplete, std::function<void()> onError) = 0;
};
// The registry's advert service `adsapi`; without one nothing is loaded and a show fails at once.
std::shared_ptr<rewardAdverts> registryRewardAdverts();

// Colours of a button: border and ground (0..255), the tint of its text and icon (0..1).
struct rewardButtonLook {
    std::array<double, 3> border{255, 255, 255};
    std::array<double, 3> ground{0, 179, 4};
    colorList tint{1, 1, 1};
};
namespace rewardLooks {
inline const rewardButtonLook advert{};
inline const rewardButtonLook advertOff{{200, 13, 52}, {255, 63, 95}, {0.784, 0.051, 0.204}};
inline const rewardButtonLook noSeedsOff{{238, 134, 0}, {255, 166, 10}, {0.933, 0.525, 0}};
inline const rewardButtonLook ticket{{255, 255, 255}, {255, 108, 0}, {1, 1, 1}};
inline const rewardButtonLook cancel{{255, 255, 255}, {0, 92, 232}, {1, 1, 1}};
inline const rewardButtonLook rubies{{255, 255, 255}, {145, 24, 222}, {1, 1, 1}};
}  // namespace rewardLooks

// A wide button of a reward window: a text with an optional icon 26 units to its right on a
// pill 380 wide. A disabled button ignores taps and wears its disabled look.
class rewardButton {
public:
    std::shared_ptr<buttonGround> ground;  // placed by its centre
    std::shared_ptr<FontText> text;
    eng::ObjectPtr icon;  // null without an icon
    std::shared_ptr<pressButton> press;
    rewardButtonLook look, offLook;

    bool enabled() const { return enabled_; }
    void enable();
    void disable();
    // A new text; the content is laid out and centred again.
    void setText(const std::string& txt);
    std::string textOf() const;

private:
    friend class wgt_rewardframe;
    void apply(const rewardButtonLook& l);
    void layout();
    double width_ = 380;
    bool enabled_ = true;
};

// What the reward stage shows.
struct rewardStageParams {
    // The picture of the "item" attachment; null shows an empty group there.
    std::function<eng::ObjectPtr()> item;
    // The "rew_circle" attachment as the frame "rew_circle" centred in a group of its own.
    bool circleInGroup = false;
    double y = 0;  // the stage's centre in window coordinates
};

// The animated reward box: "01_in" once, then "04_idle" over and over.
class rewardStage {
public:
    std::shared_ptr<eng::Group> group;  // the stage's own group in the window
    std::shared_ptr<animInstance> anim;
    // Removes the per-frame update and the skeleton group. Safe to call twice.
    void end();
    bool running() const;
};

struct rewardFrameShape {
    std::string id;  // the queue id the window deletes at its close
    colorList color{1, 1, 1};
    double height = 780;       // without the ticket button
    bool ticketButton = true;  // the window offers tickets (when some are held)
    std::string openSound;     // played at opening; "" for none
    static constexpr double kTicketRise = 120;
    static constexpr double kWidth = 550;
};

class wgt_rewardframe : public widgetModule {
public:
    static constexpr double kButtonWidth = 380;
    static constexpr double kButtonPitch = 120;

    // The advert service of this module (tests give a scripted one); default: the registry's.
    void setAdverts(std::shared_ptr<rewardAdverts> adverts) { adverts_ = std::move(adverts); }
    rewardAdverts& adverts();

    // The pieces of the current opening (null when closed or absent).
    const std::shared_ptr<rewardButton>& advertButton() const { return advertBtn_; }
    const std::shared_ptr<rewardButton>& ticketButton() const { return ticketBtn_; }
    const rewardStage& stage() const { return stage_; }
    double frameHeight() const { return height_; }
    bool hasTicketButton() const { return hasTicket_; }
    // Whether the current opening has acted on an outcome (advert or ticket).
    bool paid() const { return paid_; }

    // Skip-ads tickets held (a damaged count is 0).
    static int tickets();
    // Spends one ticket through the booster controller's "use_booster" slot.
    static void spendTicket();
    // A text of the table in the player's language.
    static std::string text(std::initializer_list<std::string_view> path,
                            std::string_view part = {});

protected:
    // Builds the frame; the ticket button's presence is decided here, once. The content goes
    // into the returned group, whose origin is the window's centre.
    std::shared_ptr<widgetWindow> openFrame(const rewardFrameShape& shape);
    double top() const { return -height_ / 2; }
    double bottom() const { return height_ / 2; }
    // The centre of the n-th button counted from the bottom (0 is the lowest).
    double buttonY(int fromBottom) const;

    void buildStage(const rewardStageParams& params);
    // A wide button centred at (0, y) in the window; `onTap` runs on an enabled button's release.
    std::shared_ptr<rewardButton> makeButton(const std::string& txt, const std::string& icon,
                                             const rewardButtonLook& look, double y,
                                             std::function<void()> onTap);
    // The advert button: the text with "playicon"; `onTap` is the window's advert flow.
    std::shared_ptr<rewardButton> addAdvertButton(const std::string& txt,
                                                  const rewardButtonLook& offLook, double y,
                                                  std::function<void()> onTap);
    // The ticket button (only when `hasTicketButton`): "changeBadge" then `second`. A tap spends
    // one ticket and then runs `reward`, once per opening.
    std::shared_ptr<rewardButton> addTicketButton(const std::string& second, double y,
                                                  std::function<void()> reward);

    // Shows a rewarded advert under `placement`. Of its outcomes at most one runs, only while
    // this opening is open and has not been paid yet; the success marks the opening paid.
    void playAdvert(const std::string& placement, std::function<void()> onSuccess,
                    std::function<void()> onFailure);
    // Marks this opening paid; false when it already was (then give nothing).
    bool payOnce();

    // Closes the window (the protocol's close: once per opening).
    void closeReward() { closeWindow(); }
    // After the close: the stage has ended; the window's own clean-up.
    virtual void frameClosed() {}

private:
    void closed() final;
    std::shared_ptr<rewardAdverts> adverts_;
    rewardStage stage_;
    std::shared_ptr<rewardButton> advertBtn_, ticketBtn_;
    double height_ = 0;
    bool hasTicket_ = false;
    bool paid_ = false;
    std::uint64_t opening_ = 0;
};

}  // namespace ql
