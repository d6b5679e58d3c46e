#pragma once
// The big blocker `controlblocker`: the bush column that closes the meadow at the end of every
// zone. Its record `blocker` of the settings holds the phase (1: fog while the sun tree is not
// grown, 2: runners) and the hit points of its two lines. In phase 2 drum taps send runners,
// decorative buddies that jump into a free line; a tap pulls one off, a candy shower drops and the
// line loses a hit point. When both lines are empty the blocker is cleared: artifact elements
// drop, the sun tree counts as grown and, 1500 ms later, the zone's rewards are given.
//
// Clearing runs in two steps, each marked in the record's "cleared" list the moment it has run,
// so a save taken between them (the record stands 1500 ms after the tree is finished) lets the
// next scene start run only what is still missing.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "engine/particles/emitter.h"
#include "game/bobsreward.h"
#include "game/fieldlinks.h"
#include "game/imghelper_paths.h"
#include "game/ql.h"

namespace ql {

class decorBuddy;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
using sortList = std::vector<eng::ObjectPtr>;

// One look of the blocker.
struct BlockerLook {
    int n = 1;
    std::string name;     // "blocker_" + n: sheet name and frame prefix
    std::string texture;  // "texture" + n: the runners' debris texture
    double xadd = 0;      // a runner's stuck point from its jump start: to the right
    double yadd = 0;      // and upwards
};

// The live display of a standing blocker.
struct BlockerDisplay {
    BlockerLook params;
    double blocker_position_x = 0;
    eng::GroupPtr group;                       // in the blocker layer of the field
    std::vector<eng::ObjectPtr> blockers;      // the 8 pieces, top to bottom
    std::vector<eng::ObjectPtr> sortblockers;  // draw order inside the blocker
    std::array<bool, 2> pokToBlockState{false, false};
    int countTapToWorker = 1;
    struct Clouds {
        eng::GroupPtr lower, upper;
        eng::TimerPtr sway;
        bool isOff = false;
        void off();
    };
    std::optional<Clouds> clouds;
    std::optional<eng::Json> foges;  // the fog puff's emitter file, when it could be read
    bool ending = false;
};

// A runner of phase 2.
struct BlockerRunner {
    std::shared_ptr<decorBuddy> buddy;
    int point = 1;  // its line
    double xBegin = 0, xStartFly = 0, xEndFly = 0, yEndFly = 0;
    trajectory coordinate;
    std::vector<double> rotations;  // by trajectory point
    double speedMin = 5.6, speedMax = 7.4, speedAccel = 0.01, speed = 5.6;
    std::shared_ptr<eng::ParticleEmitter> smokemm, pieces1, pieces2;
    bool ihBush = true;
    int nTwitch = 1;
    bool touch = false;
    bool touchable = false;
    // "run", "dance", "jump", "stuck", "pull", "home"
    std::string state = "run";
    EnterFramePtr step;
    double flightStart = -1;
    double lastX = 0, lastY = 0;
    bool placed = false;
    int touchListener = 0;

    // Sets the buddy's sort y to y and moves it by the difference to its last position.
    void setPosition(double x, double y);
};
using BlockerRunnerPtr = std::shared_ptr<BlockerRunner>;

class controlblocker : public FieldBigBlocker, public std::enable_shared_from_this<controlblocker> {
public:
    static constexpr double constWidthPix = 257;
    static constexpr int kPullShower = 14;
    static constexpr double kLineY[2] = {560, 760};

    struct InitParams {
        std::weak_ptr<eng::Group> group;  // the blocker layer of the field
        std::weak_ptr<eng::Group> field;  // the depth-sorted layer, for the runners
        // A screen-fixed layer of the scene for the fog lift's flash (the stage without one), so
        // a flash cut short by a scene change goes with the scene.
        std::weak_ptr<eng::Group> overlay;
        // The scene's depth sort list, where the advert gift box is found to redraw it.
        std::weak_ptr<sortList> sortarray;
    };
    // Keeps the layers; builds the display of a standing record, or finishes a clearing that a
    // restart cut short.
    void init(const InitParams& params);

    // ---- FieldBigBlocker
    void createblocker(int kind) override;
    void genblocker() override;
    bool checkBuddyToBlocker() override;
    void createWorker() override;

    int getHp() const;
    void deleteCloud();
    void subhpblocker(int line);
    void loadSheets(const std::string& name);
    void clearSheets();

    // Line y of the runners (field units, with the visible area's top).
    static double linePoint(int line);
    // The look of a background kind; none for kind 2 and kinds outside 1..24.
    static std::optional<int> paramsBlockFone(int kind);
    static const std::vector<BlockerLook>& constdata();
    // The blocker record of the settings, or null when none stands.
    static eng::Json* record();

    std::shared_ptr<BlockerDisplay> blocker;
    std::shared_ptr<sheetList> sheets;
    std::vector<BlockerRunnerPtr> listPok;  // stuck runners, in the order they got stuck
    std::vector<BlockerRunnerPtr> runners;  // every live runner

    // Inner operations, open for the tests.
    std::optional<int> getPositionPoint();
    void addPok(const BlockerRunnerPtr& pok);
    void hidePartBlocker(int line);
    void checkEndBlocker();
    // A runner's pull-off, as a tap on it.
    void pull(const BlockerRunnerPtr& pok);
    static std::vector<eng::Point> rewertArray(const std::vector<eng::Point>& list);

    // The clearing's steps, each marked in the record when it has run.
    static constexpr const char* kStepGrown = "grown";  // elements dropped, tree finished
    static constexpr const char* kStepPaid = "paid";    // the zone's rewards given
    bool stepDone(const char* step) const;

private:
    void buildPieces();
    void buildClouds();
    void clearingGrow();
    void clearingPay();
    void markStep(const char* step);
    void removeDisplay();
    void sortBlocker();
    void insertBefore(const eng::ObjectPtr& obj, int piece);
    void runStep(const BlockerRunnerPtr& pok, const eng::FrameEvent& e);
    void startJump(const BlockerRunnerPtr& pok);
    void flightStep(const BlockerRunnerPtr& pok, const eng::FrameEvent& e, bool back);
    void stuck(const BlockerRunnerPtr& pok);
    void struggle(const BlockerRunnerPtr& pok);
    void appendBuddy(const BlockerRunnerPtr& pok);
    void removeBuddy(const BlockerRunnerPtr& pok);
    void pokRunToHome(const BlockerRunnerPtr& pok);
    void destroyRunner(const BlockerRunnerPtr& pok);
    void rewardpush(int line);
    void intoField(const eng::ObjectPtr& obj);
    void outOfField(const eng::ObjectPtr& obj);
    void tutorial(const char* type) const;
    // The sun tree counts as grown once the blocker is cleared: no grower, no advert offer.
    static void finishSunTree();
    static bool trainComplete();
    // Every buddy on the meadow takes a new wish.
    static void newWishes();

    std::weak_ptr<eng::Group> group_;
    std::weak_ptr<eng::Group> field_;
    std::weak_ptr<eng::Group> overlay_;
    std::weak_ptr<sortList> sortarray_;
    std::vector<std::string> sheetNames_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql
