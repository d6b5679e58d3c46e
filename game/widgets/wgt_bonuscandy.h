#pragma once
// The offline-candies window: the candies earned while the game was closed, which the player may
// double once, by a rewarded advert or one skip-ads ticket, and collects with its button. The
// payout is credited whole and the waiting pool `candy_for_lack_of` goes down only as the candies
// land, so quitting at any moment loses nothing; the payout also starts the forest's per-minute
// income.

#include <memory>
#include <string>
#include <vector>

#include "game/widgets/wgt_rewardframe.h"

namespace ql {

class wgt_bonuscandy : public wgt_rewardframe {
public:
    void open(const std::string& id, const eng::Json& args) override;
    void show();
    // The controls' releases.
    void pressCollect();
    void pressAdvert();
    void pressTicket();

    // The amount this opening pays now.
    const std::string& amount() const { return amount_; }
    bool doubled() const { return doubled_; }
    const std::shared_ptr<rewardButton>& collectButton() const { return collect_; }
    // The amount labels under the candy picture, 1 to 5 (made at doubling from 2 on).
    const std::vector<std::shared_ptr<FontText>>& labels() const { return labels_; }

protected:
    void frameClosed() override;

private:
    void doubleIt();
    void countUp(size_t n);
    void offersOff();

    std::string amount_ = "0";
    std::string pool_ = "0";  // the waiting amount read at opening
    bool adLoaded_ = false;
    bool doubled_ = false;
    std::shared_ptr<rewardButton> collect_;
    std::shared_ptr<eng::Group> candy_;
    std::vector<std::shared_ptr<FontText>> labels_;
};

}  // namespace ql
