#pragma once
// The achievements window: the ten tracks as a scrolling list of rows, each with the track's
// icon dressed by the levels claimed, the title of the level now pending, the task line, the
// progress towards its goal, the reward and a claim button that works once the goal is met.
// A claim pays the reward and moves the track to its next level in place. Every opening builds
// the rows anew from the saved progress.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/widget/scrollview.h"
#include "game/object_reward.h"
#include "game/widgets/controlwidget.h"

namespace ql {

class achievementApi;
class buttonGround;
class pressButton;

class wgt_achievments : public widgetModule {
public:
    // The order of the rows.
    static const std::array<std::string, 10>& array();
    static constexpr double kRowHeight = 145;
    static constexpr double kListHeight = 725;

    void open(const std::string& id, const eng::Json& args) override;
    void show();

    // One row of a track at height posY in the list; raz rows lie below it. True when the
    // track's level can be claimed.
    bool createRow(const std::string& id, double posY, eng::Group& group, int raz);
    // Sends count rubies flying to the ruby counter: worth 5 each above 5, else 1 each.
    void rubys(int count);

    // The text of a track's progress towards a goal.
    static std::string progressText(const std::string& id, double current, double goal);

    // While open: the list and each row's parts by track id (for the claim and for tests).
    struct Row {
        std::shared_ptr<eng::Group> group;
        std::shared_ptr<buttonGround> button;
        std::shared_ptr<pressButton> press;
        bool claimable = false;
        double posY = 0;
    };
    std::shared_ptr<eng::ScrollView> list() const { return list_; }
    const Row* row(const std::string& id) const;
    int firstClaimable() const { return first_; }
    // The offset the list scrolls to once the window has popped in.
    static double scrollTarget(int firstClaimable);
    // Releases the claim button of a track, as a tap does.
    void claim(const std::string& id);

protected:
    void closed() override;

private:
    achievementApi* ach() const;
    std::shared_ptr<eng::Group> iconSquare(const std::string& id, int level) const;
    std::string text(std::initializer_list<std::string_view> path) const;

    std::shared_ptr<eng::ScrollView> list_;
    std::vector<std::pair<std::string, Row>> rows_;
    int first_ = 1;
};

}  // namespace ql
