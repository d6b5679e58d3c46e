#pragma once
// The free-time box window: the closed box with the time left until it may be opened; once the
// time is up the box opens and shows its reward, which the claim button gives: the first reward
// cloth the player does not own yet, else 100 rubies. Before the reveal the window can be closed
// and the box keeps waiting; after it, claiming is the only way out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/widgets/wgt_rewardframe.h"

namespace ql {

struct ItemButton;

// The reward of one opening: {type = "cloth", name} or {type = "ruby", count = 100}.
struct freeBoxReward {
    std::string type = "ruby";
    std::string name;
    int count = 100;
};

class wgt_freetimebox : public wgt_rewardframe {
public:
    static constexpr std::int64_t kMaxWait = 21600;

    // The grant of a cloth for good (`purjase(name, "cloth", button)`); empty: the registry's
    // shop, and without one (logged) the box pays its rubies instead.
    std::function<void(const std::string& name, const ItemButton& button)> grantCloth;

    static const std::vector<std::string>& list_reward_cloth();
    // The reward the box holds now.
    static freeBoxReward decideReward();

    void open(const std::string& id, const eng::Json& args) override;
    void show();
    // The controls' releases.
    void pressClose();
    void pressClaim();

    bool revealed() const { return open_flag_; }
    const freeBoxReward& reward() const { return reward_; }
    const std::shared_ptr<rewardButton>& claimButton() const { return claim_; }
    // The reward line's text ("unpacking" until the reveal).
    std::string rewardLine() const;
    eng::ObjectPtr closeControl() const { return close_; }

protected:
    void frameClosed() override;

private:
    std::int64_t timeToOpen() const;
    void countdown();
    void reveal();
    void give(const freeBoxReward& r);
    void flyRubies(int count);

    freeBoxReward reward_;
    bool open_flag_ = false;
    std::shared_ptr<rewardButton> claim_;
    std::shared_ptr<FontText> line_;
    eng::ObjectPtr close_;
    eng::GroupPtr content_;
};

}  // namespace ql
