#pragma once
// The world map: the player's journey as a vertical strip of zones, the first at the bottom, one
// row of nine points per zone. Done points, the player's marker, the big blocker that closes the
// current zone, the fogged zone behind it and the coming zones as plain rows; passed zones show
// their buddy by its tree, a cleared blocker leaves a reward box, an achievement mark carries a
// bubble. The strip follows the finger and glides; only the rows in range exist, and every sheet
// use a drawn row takes is given back when the row goes.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/object_reward.h"
#include "game/src/achievement.h"
#include "game/widgets/controlwidget.h"

namespace ql {

// One row in range, as the window describes it before drawing.
struct mapRow {
    int number = 0;
    std::optional<int> id;
    bool close = false;
    std::optional<int> blocker;
    std::optional<eng::Json> buddy;
    bool big_img = false;
    std::optional<AchievementZone> achiev;
    std::optional<int> di;
    int level = 0;

    // Kept on the strip when these agree.
    bool sameAs(const mapRow& o) const {
        return number == o.number && id == o.id && close == o.close && level == o.level &&
               blocker == o.blocker;
    }
};

class wgt_map : public widgetModule {
public:
    static constexpr double kRowW = 768, kRowH = 192;
    struct Pos {
        double x, y;
    };
    // The point tables and the zone tables.
    static Pos pointPos(int row, bool left, int i);
    static std::optional<bool> isLeft(int zone);  // none for an unknown zone
    struct Landmark {
        int picture;
        Pos pos;
    };
    static std::optional<Landmark> posObject(int zone);

    void open(const std::string& id, const eng::Json& args) override;
    void show();
    void close();

    std::vector<mapRow> getListShowBlock(double offset) const;

    // One drawn row, for the tests.
    struct Drawn {
        mapRow row;
        std::shared_ptr<eng::Group> group;
        eng::ObjectPtr loose;
        eng::ObjectPtr buddy;
        std::string treeType;  // the tree sheet use it holds, empty for none
        std::shared_ptr<eng::Group> box;
        std::shared_ptr<eng::Group> bubble;
        eng::ObjectPtr marker;
        std::vector<eng::ObjectPtr> points;  // by index 1..9 (null where none)
    };
    const std::vector<Drawn>& drawn() const { return drawn_; }
    double offset() const;
    double maximum() const { return max_; }
    int seen() const { return seen_; }
    int reached() const { return reached_; }
    const std::vector<int>& shownIds() const { return shown_; }
    const std::set<int>& landmarkRows() const { return landmarks_; }
    bool fogVisible() const;
    bool gliding() const { return glide_.has_value(); }
    double glideTarget() const { return glide_ ? glide_->to : offset(); }
    double glideMs() const { return glide_ ? glide_->ms : 0; }

    // The touch handler's phases (content y, time in ms), as the strip's listener calls them.
    void touchBegan(double y, double timeMs);
    void touchMoved(double y);
    void touchEnded(double timeMs);
    // The per-frame follow, once.
    void follow(double nowMs);
    // A tap on a row's reward box / achievement bubble.
    bool claimBox(int row);
    bool tapBubble(int row);

protected:
    void closed() override;

private:
    struct Geometry {
        double bottom = 0, right = 0, top = 0, left = 0;
    };
    Geometry geo() const;
    // A passed zone's tree in the tree module's look, playing its growth stage; its decorative
    // buddy from the buddy manager, and its release.
    void drawTree(eng::Group& group, const std::string& type, int xp, int soil) const;
    eng::ObjectPtr drawBuddy(const eng::Json& record, eng::Group& parent) const;
    void releaseBuddy(const eng::ObjectPtr& drawn) const;
    void constructionMap(const std::vector<mapRow>& rows);
    std::shared_ptr<eng::Group> createBlockFone(const mapRow& row, Drawn& d);
    void drawHidden(const mapRow& row, Drawn& d);
    eng::ObjectPtr drawPoint(const mapRow& row, int i, Pos pos, eng::Group& group,
                             std::vector<eng::ObjectPtr>& placed, Drawn& d);
    std::shared_ptr<eng::Group> createBubble(const mapRow& row, eng::Group& parent);
    void setBubbleText(Drawn& d, bool list);
    void setTrueTree();
    void removeGround(std::vector<Drawn>& rows);
    void removeRow(Drawn& d);
    void placeFog(const mapRow& row);
    void updateRows();
    void stopFollow();
    const sheetList& sheets() const;
    eng::ObjectPtr find(const std::string& name, eng::Group* parent) const;
    eng::Json& mapRecord() const;

    std::shared_ptr<eng::Rect> backdrop_;
    std::shared_ptr<eng::Group> map_, fog_;
    eng::ObjectPtr closeBtn_;
    std::vector<int> shown_, hidden_;
    std::set<int> landmarks_;
    double max_ = 1;
    int reached_ = 0, seen_ = 0;
    std::vector<Drawn> drawn_;
    bool loadedBlockerSheets_ = false;
    std::map<int, bool> bubbleList_;      // row -> showing the list
    std::map<int, double> bubbleLocked_;  // row -> time until which it takes no touches
    std::map<int, std::shared_ptr<std::function<void()>>> boxLoops_;  // row -> the box's bounce

    struct Finger {
        double start = 0, last = 0, current = 0, began = 0;
    };
    std::optional<Finger> finger_;
    struct Glide {
        double from = 0, to = 0, start = 0, ms = 0;
    };
    std::optional<Glide> glide_;
    EnterFramePtr follow_;
};

}  // namespace ql
