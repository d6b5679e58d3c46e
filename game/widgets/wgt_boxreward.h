#pragma once
// The box reward window: the gift box's candies (or rubies) for a rewarded advert or one
// skip-ads ticket, or refused. It grants nothing itself: it closes and calls exactly one of the
// record's callbacks, and tells the tutorial when it opens and closes.

#include <functional>
#include <memory>
#include <string>

#include "game/box.h"
#include "game/widgets/wgt_rewardframe.h"

namespace ql {

class wgt_boxreward : public wgt_rewardframe, public boxRewardWindow {
public:
    // The registry cannot carry the record's callbacks: the box opens the window through
    // `showBoxReward`; an opening through the registry has nothing to show.
    void open(const std::string& id, const eng::Json& args) override;
    void showBoxReward(const boxRewardParams& params) override { show(params); }
    void show(const boxRewardParams& params);

    const std::shared_ptr<rewardButton>& cancelButton() const { return cancel_; }
    // The reward's shown value and picture name of this opening.
    const std::shared_ptr<FontText>& valueText() const { return value_; }
    const std::string& rewardPicture() const { return picture_; }

private:
    void pressCancel();
    void pressAdvert();
    void frameClosed() override;
    void tutorial(const std::string& type) const;
    boxRewardParams rec_;
    bool candy_ = true;
    std::string picture_;
    std::shared_ptr<FontText> value_;
    std::shared_ptr<rewardButton> cancel_;
};

}  // namespace ql
