#pragma once
// The chest window (registry key "questreward"): three closed chests; the player opens one for
// free and may open the other two for rubies, a rewarded advert or a skip-ads ticket. Each opened
// chest pays one reward drawn by a counter-driven roll whose counters live in the settings
// ("params_reward_box"). It opens for a cleared big blocker and after a start that finds a chest
// window left unopened (both under "rewardquest"), and for the first social-network login of a
// run ("rewardfb"); it deletes the id it was opened under when it closes.
//
// The reward is rolled and granted at the tap, and "showboxreward" is cleared at the same moment,
// so a save at any point holds either both or neither; the opening animation only shows what was
// granted. A chest paid for (rubies, advert or ticket) sets "showboxreward" again until it is
// tapped, so a game that stops before then offers it again at the next start.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/particles/emitter.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/widgets/controlwidget.h"

namespace ql {

// A reward of a chest: "sun" (candies, a candyAmount), "crystal" (rubies, a whole number),
// "cloth" or "food" (the item's catalogue name).
struct chestReward {
    std::string type;
    std::string value;
    bool operator==(const chestReward&) const = default;
};

class wgt_questreward : public widgetModule {
public:
    void open(const std::string& id, const eng::Json& args) override;
    // Opens the window for the opener's queue id ("rewardquest" or "rewardfb").
    void show(const std::string& id);
    // One roll: advances the counters and returns the reward.
    chestReward rewardRandom();
    // Grants a reward.
    void openChest(const chestReward& reward);

    // ---- the window's state, for the tests and the hints
    enum class Phase { Entering, Choosing, Opening, Offer, AllOpen, Closed };
    struct Chest {
        std::shared_ptr<eng::Group> tapArea;
        std::vector<std::string> closedSlots;  // the slots of its closed pictures
        std::shared_ptr<eng::Group> icon;      // its reward icon, once opened
        bool opened = false;
    };
    Phase phase() const { return phase_; }
    int closedCount() const { return closed_; }
    int rubyPrice() const { return rubyPrice_; }
    const std::array<Chest, 3>& chests() const { return chests_; }
    const std::optional<chestReward>& lastReward() const { return reward_; }
    const std::shared_ptr<animInstance>& animation() const { return anim_; }
    struct Option {
        std::shared_ptr<buttonGround> btn;
        std::shared_ptr<FontText> text, price;
        std::shared_ptr<eng::Image> icon;
        bool muted = false;
    };
    const Option& rubyOption() const { return rubies_; }
    const Option& advertOption() const { return advert_; }
    const std::optional<Option>& ticketOption() const { return ticket_; }
    const eng::ObjectPtr& closeButton() const { return closeBtn_; }
    const std::shared_ptr<buttonGround>& continueButton() const { return continue_; }

    // The player's actions, as the buttons and the tap areas run them.
    bool tapChest(int n);
    bool pressRubies();
    bool pressAdvert();
    bool pressTicket();
    void pressClose();

protected:
    bool dimmerCloses() const override;
    void closed() override;

private:
    int random(int lo, int hi) const;
    bool tutorialEvent(const eng::Json& e) const;
    std::shared_ptr<eng::Image> frame(std::string_view name, eng::Group* parent) const;
    eng::ObjectPtr attachmentImage(const eng::skel::RegionAttachment& att,
                                   const eng::skel::Slot& slot);
    std::shared_ptr<eng::Group> rewardIcon(const chestReward& reward) const;
    Option makeOption(const std::string& text, const std::string& icon, const std::string& price,
                      std::function<void()> press);
    void paintOption(Option& o, const std::array<double, 3>& body, bool muted);
    void play(const std::string& animation);
    void onAnimationEnd();
    void onButtonEvent();
    void stretch(double yScale);
    void waitForStretch();
    void showOptions();
    void offerNext();
    void setChoosing(bool on);

    Phase phase_ = Phase::Closed;
    int closed_ = 3;
    int rubyPrice_ = 2;
    bool advertNoted_ = false, advertUsed_ = false, ticketHeld_ = false;
    int lastOpened_ = 0;
    std::optional<chestReward> reward_;
    std::array<Chest, 3> chests_{};
    std::string current_;  // the animation playing
    std::shared_ptr<animInstance> anim_;
    std::shared_ptr<eng::Group> holder_;  // the reward holder of the skeleton
    std::shared_ptr<eng::ParticleEmitter> burst_;
    std::shared_ptr<eng::DisplayObject> frame_;  // the window's frame, stretched for the options
    std::shared_ptr<FontText> selectchest_;
    eng::ObjectPtr closeBtn_;
    std::shared_ptr<buttonGround> continue_;
    Option rubies_, advert_;
    std::optional<Option> ticket_;
    std::shared_ptr<eng::Group> icons_;  // reward icons of opened chests in their places
};

// Queues the chest window at the end of the window queue under `id`; the social-network client
// calls it with "rewardfb" after the first login of a run.
void queueChestWindow(const std::string& id);

}  // namespace ql
