#include "game/widgets/wgt_rewardframe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/globals.h"
#include "game/imghelper_anim.h"
#include "support/reward_fixture.h"

namespace {

// The least member window: an advert button and a ticket button that both pay "reward" and
// close, and a failure that leaves the window open.
class probeWindow : public ql::wgt_rewardframe {
public:
    std::vector<std::string> seen;
    void open(const std::string& id, const eng::Json&) override {
        openFrame({.id = id, .color = {1, 0.584, 0.082}, .height = 780, .openSound = "open"});
        buildStage({.y = -100});
        addAdvertButton("watch", ql::rewardLooks::advertOff, buttonY(hasTicketButton() ? 1 : 0),
                        [this] {
                            advertButton()->disable();
                            playAdvert(
                                "probe",
                                [this] {
                                    seen.push_back("advert pays");
                                    closeReward();
                                },
                                [this] { seen.push_back("failure"); });
                        });
        addTicketButton("more", buttonY(0), [this] {
            seen.push_back("ticket pays");
            closeReward();
        });
    }
    void frameClosed() override { seen.push_back("closed"); }
    void shut() { closeReward(); }
};

class RewardFrame : public rewardtest::RewardBed {
protected:
    void SetUp() override {
        RewardBed::SetUp();
        probe = std::make_shared<probeWindow>();
        probe->init(
            {.sheets = ql::R().loadsheets, .group = layer, .dimmer = ql::DimmerRule::Never});
        hand = std::make_shared<rewardtest::HandAdverts>();
    }
    void openProbe() {
        ql::widgetEntry e;
        e.id = "probe";
        e.void_ = [this] { probe->open("probe", eng::Json::object()); };
        openEntry(e);
        ASSERT_TRUE(probe->isOpen());
    }
    std::shared_ptr<probeWindow> probe;
    std::shared_ptr<rewardtest::HandAdverts> hand;
};

}  // namespace

// The ticket button is decided at the opening: none with 0 tickets (the window keeps its own
// height), one with a ticket (120 higher); using it spends exactly the ticket and pays without
// any advert.
TEST_F(RewardFrame, TicketButtonFollowsTheCountAtOpening) {
    probe->setAdverts(hand);
    setTickets(0);
    openProbe();
    EXPECT_FALSE(probe->hasTicketButton());
    EXPECT_FALSE(probe->ticketButton());
    EXPECT_DOUBLE_EQ(probe->frameHeight(), 780);
    setTickets(3);  // arriving while open changes nothing
    EXPECT_FALSE(probe->ticketButton());
    tap(*probe->advertButton()->ground);
    hand->succeed();
    EXPECT_FALSE(probe->isOpen());

    setTickets(1);
    engine->runFor(2100);  // the queue's pause between windows
    openProbe();
    ASSERT_TRUE(probe->ticketButton());
    EXPECT_DOUBLE_EQ(probe->frameHeight(), 900);
    EXPECT_EQ(probe->ticketButton()->textOf(), ql::wgt_rewardframe::text({"changeBadge"}) + "more");
    EXPECT_GT(probe->ticketButton()->ground->y, probe->advertButton()->ground->y);
    const std::size_t showsBefore = hand->shows.size();
    tap(*probe->ticketButton()->ground);
    EXPECT_EQ(tickets(), 0);
    EXPECT_EQ(hand->shows.size(), showsBefore);
    EXPECT_EQ(probe->seen,
              (std::vector<std::string>{"advert pays", "closed", "ticket pays", "closed"}));
    EXPECT_FALSE(queued("probe"));
}

// Outcomes in every odd order pay once and close once; an outcome of a closed opening, or of an
// earlier opening, pays nothing.
TEST_F(RewardFrame, EachOpeningPaysAtMostOnceWhateverTheOutcomeOrder) {
    probe->setAdverts(hand);
    struct Case {
        const char* name;
        std::vector<char> outcomes;  // 's' success, 'f' failure
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"success twice", {'s', 's'}, {"advert pays", "closed"}},
        // The player watched the late video: it pays, once.
        {"failure then late success", {'f', 's'}, {"failure", "advert pays", "closed"}},
        {"failure, late success, then success",
         {'f', 's', 's'},
         {"failure", "advert pays", "closed"}},
        {"success then failure", {'s', 'f'}, {"advert pays", "closed"}},
        {"failure twice", {'f', 'f'}, {"failure"}},
    };
    for (const Case& c : cases) {
        probe->seen.clear();
        hand->shows.clear();
        openProbe();
        tap(*probe->advertButton()->ground);
        ASSERT_EQ(hand->shows.size(), 1u) << c.name;
        EXPECT_EQ(hand->shows[0].placement, "probe");
        for (char o : c.outcomes) o == 's' ? hand->succeed() : hand->fail();
        EXPECT_EQ(probe->seen, c.seen) << c.name;
        // Close what stayed open so the next case starts afresh.
        probe->shut();
        engine->runFor(2100);
    }
}

// A disabled advert button ignores taps and wears its disabled colours; enabling it restores
// the look and the taps.
TEST_F(RewardFrame, DisabledButtonIgnoresTapsUntilEnabled) {
    probe->setAdverts(hand);
    openProbe();
    auto btn = probe->advertButton();
    btn->disable();
    EXPECT_EQ(btn->text->fill, ql::toColor(ql::rewardLooks::advertOff.tint));
    tap(*btn->ground);
    EXPECT_TRUE(hand->shows.empty());
    btn->enable();
    EXPECT_EQ(btn->text->fill, ql::toColor(ql::colorList{1, 1, 1}));
    tap(*btn->ground);
    EXPECT_EQ(hand->shows.size(), 1u);
}

// The stage plays "01_in" and then "04_idle"; the close ends its per-frame update and removes
// it, so many openings leave no listener behind.
TEST_F(RewardFrame, StageEndsWithTheWindow) {
    probe->setAdverts(hand);
    openProbe();
    ASSERT_TRUE(probe->stage().running());
    engine->runFor(3000);
    ASSERT_TRUE(probe->stage().anim->state->getCurrent(0));
    EXPECT_EQ(probe->stage().anim->state->getCurrent(0)->animation()->name(), "04_idle");
    const std::size_t listeners = ql::R().enterframe_listeners.size();
    for (int i = 0; i < 5; ++i) {
        probe->shut();
        EXPECT_FALSE(probe->stage().running());
        engine->runFor(2100);
        openProbe();
    }
    EXPECT_EQ(ql::R().enterframe_listeners.size(), listeners);
}

// Over the real advert module: a video played to its end pays once; one closed early pays
// nothing and leaves the window open; one that never comes on screen in time runs the failure
// once, and when it plays to its end after all, it pays once.
TEST_F(RewardFrame, RealAdvertsPayOnceAndOnlyToTheEnd) {
    openProbe();
    scripted().plan(eng::ScriptedAdverts::Plan::CloseEarly);
    tap(*probe->advertButton()->ground);
    engine->runFor(5000);
    EXPECT_TRUE(probe->isOpen());
    EXPECT_TRUE(probe->seen.empty());

    probe->advertButton()->enable();
    engine->runFor(2000);  // the next video loads
    scripted().plan(eng::ScriptedAdverts::Plan::PlayLate, 11000);
    tap(*probe->advertButton()->ground);
    engine->runFor(10500);
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"failure"})) << "the wait gave up at 10 s";
    EXPECT_TRUE(probe->isOpen());
    engine->runFor(20000);
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"failure", "advert pays", "closed"}))
        << "the video that began at 11 s paid at its end";
}
