// A cloth dragged from the strip onto the meadow: the front-most buddy under the drop that may
// wear it is dressed, the candies are taken, and the hint controller, the tutorial and the event
// hub hear of it, in that order.
#include <gtest/gtest.h>

#include "game/buddy/wishbuddy.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/modules.h"
#include "game/scrollmenu.h"
#include "support/buddy_fixture.h"
#include "support/controltutorial_fake.h"
#include "support/smart_finger_fake.h"

using namespace ql;
using buddytest::json;

namespace {

// The hint controller and the tutorial in one log, so their order shows.
struct HintsAndTutorial : testsupport::SmartFingerFake, testsupport::ControltutorialFake {};

class ClothPurchase : public buddytest::Buddies {
protected:
    void SetUp() override {
        Buddies::SetUp();
        auto& r = reg.registry();
        r.smart_finger = goals;
        r.controltutorial = goals;
        r.controlmoney = money;
        r.modules = economy;
        load(json::array({{{"color", "orange"}, {"level", 3}}}));
        manager->wishes = std::make_shared<wishbuddy>(*manager);
        pip = manager->listbuddys.at(0);
        frames(2);  // the buddy is drawn
        const eng::Bounds b = pip->buddy_gp->contentBounds();
        at = {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void setBalance(const std::string& candies) {
        money->candybobs = currencyconvertor::create(candies);
    }
    // The events the hub sent for purchases.
    std::vector<std::pair<std::string, json>> purchases() const {
        std::vector<std::pair<std::string, json>> out;
        for (const auto& ev : events)
            if (ev.first.rfind("menu: buy candy ", 0) == 0) out.push_back(ev);
        return out;
    }

    std::shared_ptr<HintsAndTutorial> goals = std::make_shared<HintsAndTutorial>();
    std::shared_ptr<controlmoney> money = std::make_shared<controlmoney>();
    std::shared_ptr<modules> economy = std::make_shared<modules>();
    buddyPtr pip;
    eng::Point at;
};

TEST_F(ClothPurchase, DressesTheBuddyUnderTheDropWhenTheCandiesCoverIt) {
    ItemButton glasses;
    glasses.name = "cloth_3";
    glasses.glasses = true;
    glasses.price = "360";
    const ClothDrop drop{&glasses, at.x, at.y};

    setBalance("359");  // not enough: nothing happens, nothing is shown
    economy->purjaseCloth(drop);
    EXPECT_EQ(goals->calls, std::vector<std::string>{"hint none"});
    EXPECT_FALSE(pip->params.dress.glasses);
    EXPECT_EQ(money->candybobs.full, "359");
    EXPECT_TRUE(purchases().empty());

    goals->calls.clear();
    setBalance("360");
    economy->purjaseCloth(drop);
    EXPECT_EQ(goals->calls, (std::vector<std::string>{"hint none", "tutorial dress_cloth"}));
    EXPECT_EQ(money->candybobs.full, "0");
    EXPECT_EQ(pip->params.dress.glasses, "cloth_3");
    EXPECT_FALSE(pip->params.dress.hat_1);
    ASSERT_EQ(purchases().size(), 1u);
    EXPECT_EQ(purchases()[0].first, "menu: buy candy cloth_3");
    EXPECT_EQ(purchases()[0].second, (json{{"priceCandy", "360"}}));

    // A buddy already wearing that cloth is not dressed again.
    goals->calls.clear();
    setBalance("1000");
    economy->purjaseCloth(drop);
    EXPECT_EQ(goals->calls, std::vector<std::string>{"hint none"});
    EXPECT_EQ(money->candybobs.full, "1000");

    goals->calls.clear();
    ItemButton freeHat;
    freeHat.name = "cloth_free_2";
    freeHat.hat = true;
    setBalance("0");
    economy->purjaseCloth({&freeHat, at.x, at.y});  // no price: costs nothing
    EXPECT_EQ(goals->calls, (std::vector<std::string>{"hint none", "tutorial dress_cloth"}));
    EXPECT_EQ(pip->params.dress.hat_1, "cloth_free_2");
    EXPECT_EQ(pip->params.dress.glasses, "cloth_3");
    ASSERT_EQ(purchases().size(), 2u);
    EXPECT_EQ(purchases()[1].second, json::object());

    // From the strip: the dragged copy's params at the centre of its bounds.
    goals->calls.clear();
    pip->params.dress.glasses.reset();
    auto copy = std::make_shared<stripItem>();
    copy->params = glasses;
    eng::make<eng::Rect>(copy.get(), 90.0, 108.0);
    copy->setPosition(at.x - 45, at.y - 54);
    setBalance("1000");
    economy->purjaseCloth(*copy);
    EXPECT_EQ(pip->params.dress.glasses, "cloth_3");
    EXPECT_EQ(money->candybobs.full, "640");
    EXPECT_EQ(goals->calls.size(), 2u);

    // No buddy under the drop.
    goals->calls.clear();
    pip->params.dress.glasses.reset();
    economy->purjaseCloth({&glasses, at.x + 5000, at.y});
    EXPECT_EQ(goals->calls, std::vector<std::string>{"hint none"});
    EXPECT_FALSE(pip->params.dress.glasses);
    EXPECT_EQ(money->candybobs.full, "640");
}

}  // namespace
