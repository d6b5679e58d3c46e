#pragma once
// The main scene "views.yasli", the one screen on which the game is played. Its creation is the
// composition root of the running game: the display layers, the shared record `main_data` with
// the depth-sort list, the sound effects, every module of the field, the HUD and the windows in
// one fixed order of fifty steps, the tree of the current slot, the windows left pending, the
// session start, the per-frame depth sort, the autosave and the system events.
//
// The scene calls the registry's modules itself. The steps that make a subsystem's modules are
// registered in `yasliLinks::steps` by that subsystem's views/wiring_*.cpp: a step left empty
// means that module is not part of this build, and it is skipped with one log line.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "engine/io/async_write.h"
#include "engine/io/json.h"
#include "engine/runtime/scene.h"
#include "game/forestservices.h"
#include "game/links_listing.h"
#include "game/ql.h"

namespace ql {

class fonecontrol;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

// ---- The depth-sort list

// The field objects themselves. Each owner appends its object when it makes it and removes it
// when the object goes, and keeps in the object's `fields` the y of its foot in field units under
// "sortY" (a double). An object may carry an "id" (a std::string) and named operations (a
// `sortOperation` under the operation's name) that `executeFunctionToID` reaches.
using sortList = std::vector<eng::ObjectPtr>;
using sortOperation = std::function<eng::Json(eng::DisplayObject& self, const eng::Json& args)>;

// The object's "sortY", or nothing.
std::optional<double> sortYOf(const eng::DisplayObject& object);
// Its "id", or nothing.
std::optional<std::string> sortIdOf(const eng::DisplayObject& object);

// The per-frame depth sort over the shared list, in place: an object without "sortY" gets 1 and
// is made transparent (alpha 0 when first, else 0.1), equal keys keep their order, and every
// object is then brought to the front in list order, so one lower on the screen is drawn over
// one higher up.
void sortPoks(sortList& list);

// The scene's shared record, handed to the tree, the big blocker, the candy flights, the gift box
// and the tutorial.
struct MainData {
    std::shared_ptr<eng::Group> group;      // pok_group
    std::shared_ptr<sortList> sortarray;    // data_to_sort
    std::shared_ptr<eng::Group> int8group;  // scrollInterface
    std::shared_ptr<const sheetList> sheets;

    // The first object with that id, or null.
    eng::ObjectPtr getObjectToID(std::string_view id) const;
    // The result of the operation `method` of the first object with that id that has it;
    // nothing when no object qualifies.
    std::optional<eng::Json> executeFunctionToID(std::string_view id, std::string_view method,
                                                 const eng::Json& args = nullptr) const;
};

// ---- The construction steps

// The steps of the scene's construction, in the order they run. The numbers are fixed: the
// wiring files register a module's step under them, and the log and the tests name them.
struct BuildStep {
    enum : int {
        hintsRegistry = 1,  // the hint controller joins the registry
        forestAccrual = 2,
        balances = 3,
        eggUnlock = 4,
        music = 5,
        soundEffects = 6,
        catalogue = 7,
        layers = 8,
        hud = 9,
        seedStock = 10,
        windowRegistry = 11,
        spinner = 12,
        volumeRamp = 13,
        gridGeometry = 14,
        pointingHand = 15,
        dragController = 16,
        audioChannels = 17,
        attachLayers = 18,
        buddyManager = 19,
        tree = 20,
        backgroundStrips = 21,
        fieldScroll = 22,
        miniBlockers = 23,
        bigBlocker = 24,
        treeRestore = 25,
        walkableGrid = 26,
        drum = 27,
        buddiesRestored = 28,
        eggs = 29,
        foodPiles = 30,
        boosters = 31,
        flights = 32,  // ruby, seed and ether flights
        candyFlights = 33,
        weather = 34,
        tutorial = 35,
        forestHouses = 36,
        forestFinds = 37,
        giftBox = 38,
        artifacts = 39,
        pendingWindows = 40,
        sessionStart = 41,
        drumShown = 42,
        missions = 43,
        depthSort = 44,
        autosave = 45,
        systemEvents = 46,
        cleanUp = 47,
        tutorialStart = 48,
        hints = 49,
        gameStart = 50,
    };
};

class yasli;

// ---- The modules around the scene

struct yasliLinks {
    using Step = std::function<void(yasli&)>;
    // Each subsystem registers the build steps that make its modules (by `BuildStep` number), so
    // the scene builds whatever this build holds without knowing its modules.
    std::map<int, Step> steps;

    // The session start's catch-up of the forest accrual, which belongs to this scene's build
    // (made with its step 2), not to the registry.
    std::function<void(std::int64_t secondsAway)> timespec;
};
QL_LINKS(yasliLinks, steps, timespec);

// The links of every module this build has, from the registry (views/wiring.cpp).
yasliLinks wiredLinks();

// What became of the scene's saves, for the log and the tests.
struct SaveState {
    int made = 0;                  // saves whose files were all written
    int failed = 0;                // saves with a file that could not be written
    int backupsRefreshed = 0;      // timed autosaves that refreshed both backups
    bool lastOk = true;            // the last finished save wrote every file
    bool settingsPending = false;  // the settings still wait for a good write
};

class yasli : public eng::Scene {
public:
    static constexpr const char* kName = "views.yasli";
    static constexpr double kAutosaveMs = 30000;
    static constexpr double kPromotionMs = 50000;

    explicit yasli(yasliLinks links = wiredLinks());
    ~yasli() override;

    void create(eng::SceneEvent&) override;
    void show(eng::SceneEvent&) override;
    void hide(eng::SceneEvent&) override;

    // ---- layers (bottom to top), made in step 8 and attached in step 18
    std::shared_ptr<eng::Group> scrollGroup, bg_1_plan, effect_group, scrollInterface, blockwindow,
        drummer_group, front_group;
    // inside scrollGroup, bottom to top
    std::shared_ptr<eng::Group> glade_group, forest_group, blocker_group, pok_group, ukaz_gp;
    double window = 0;  // the field's view width: content width + 4

    std::shared_ptr<sortList> data_to_sort;
    MainData main_data;
    std::shared_ptr<const sheetList> sheets;
    // The field's tap-versus-drag helper for field objects (forest trees, houses).
    AppendTouch appendTouch;
    yasliLinks& links() { return links_; }

    // The construction steps in the order they ran: their numbers, and those skipped.
    const std::vector<int>& stepsRun() const { return stepsRun_; }
    const std::vector<int>& stepsSkipped() const { return stepsSkipped_; }
    // Whether that step ran: a module whose step did not run is not part of this scene, and
    // its stored record stays as it is.
    bool built(int step) const;

    // ---- session, autosave and system events (yasli_session.cpp)

    // The save of the main scene. With reSave it is the timed autosave: the backups are
    // refreshed after both files were written and passed the check, and the next autosave is
    // armed. The files are written behind the frame; the ticket waits for them.
    eng::AsyncWriter::Ticket savePoks(bool reSave);
    void method_to_session_start();
    void onSystemEvent(const eng::SystemEvent& e);
    // The clean-up when the scene goes.
    void clearMemory();

    const SaveState& saveState() const { return saveState_; }
    bool sessionStartDeferred() const { return sessionDeferred_; }
    bool promotionPending() const { return static_cast<bool>(promotionTimer_); }
    // The "day" record of the current moment in its stored form.
    static eng::Json dayRecord();

private:
    void build();
    void step(int n, const char* what, const char* module, const std::function<void()>& run);
    void moduleStep(int n, const char* what, const char* module);
    void makeLayers();
    void attachLayers();
    void startVolumeRamp();
    void restoreTree();
    void queueWindows();
    void armAutosave();
    // Copies what play holds in its modules into both stores, ready to be saved.
    void fillSaveRecords();
    // Step 45: the writer's completions each frame, the modules' saves through this scene, the
    // autosave chain. Undone by the clean-up.
    void startSaving();
    void stopSaving();
    void suspendOrExit(bool exiting);
    void resume();
    void runSessionStart();
    void deferSessionStart();

    yasliLinks links_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<int> stepsRun_, stepsSkipped_;
    int systemListener_ = 0;
    int writerPoller_ = 0;
    EnterFramePtr sortListener_;
    eng::TimerPtr autosaveTimer_, promotionTimer_, rampTimer_, deferTimer_;
    double volume_ = 1;
    bool sessionDeferred_ = false;
    bool exited_ = false;
    bool cleared_ = false;
    SaveState saveState_;
};

// The background strips of the live main scene, or null: they belong to the scene, not to the
// registry, so the modules that move them on (the tree) find them here.
std::shared_ptr<fonecontrol> currentFieldStrips();
void setCurrentFieldStrips(const std::shared_ptr<fonecontrol>& strips);

// The depth-sort list of the live main scene, or null: the scene makes it with its layers, and
// the modules that put field objects on the meadow find it here. A test sets its own.
std::shared_ptr<sortList> currentSortList();
void setCurrentSortList(const std::shared_ptr<sortList>& list);
// A field object joins the live scene's depth sort, or leaves it (its first entry); without a
// scene nothing happens.
void addToSort(const eng::ObjectPtr& object);
void removeFromSort(const eng::ObjectPtr& object);

// Registers the main scene with the scene manager.
void registerMainScene(eng::SceneManager& scenes);

}  // namespace ql
