#pragma once
// A seed stock for several kinds of seed: each kind has its own limit, refill countdown and
// button, and the buttons fold out of one column so the player picks the kind the next tree is
// planted from. The game itself plants from the single-kind stock; this one is kept complete
// for a catalogue with more kinds.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/imghelper.h"
#include "game/links_listing.h"

namespace ql {

class FontText;

struct SeedStockKind {
    std::string id;
    int max = 6;
    std::string img;
    double reduction = 600;  // seconds for one seed
};

// The planting, set by whoever makes this stock: the tree plants only once its scene has set it
// up. The time away, the booster factor and the shop come from the registry.
struct SeedlingsOldLinks {
    std::function<void()> newGrowTree;  // the tree plants anew
};
QL_LINKS(SeedlingsOldLinks, newGrowTree);

class seedlings_old : public std::enable_shared_from_this<seedlings_old> {
public:
    static const std::map<std::string, SeedStockKind>& types();

    struct InitParams {
        eng::Group* front_group = nullptr;
        std::shared_ptr<const sheetList> sheets;
        double x = 0, y = 0;
    };
    void bind(SeedlingsOldLinks links) { links_ = std::move(links); }
    // Binds `seedlings` of the settings record (created when absent), applies the time away and
    // builds the column; the refill starts a second later once the tutorial is complete.
    void init(eng::Json& settings, const InitParams& params);
    void update();
    void resume_game();
    std::optional<std::string> use_seedlings();
    // The kind's record when it has seeds, false when it has none, nothing for an unknown id.
    std::optional<eng::Json> canUseSeedToID(const std::string& id) const;
    void append_seedlings(const std::string& seed, int count);
    void open_seedlings(const std::string& type);
    void open_seedlings_anim();
    void onBooster();
    void offBooster();
    void show();
    void hide();
    void forced_closure(const std::string& focus);
    void hide_full();
    void show_full(const std::function<void()>& callback = nullptr);
    static std::string convert_time(double sec);

    // Applies `sec` seconds away to every kind below its max.
    void timespike(double sec);

    // A kind's button.
    struct Button {
        std::shared_ptr<eng::Group> group;
        eng::ObjectPtr circle, picture, badge;
        std::shared_ptr<eng::Text> count;
        std::shared_ptr<FontText> countdown;
    };
    const Button* button(const std::string& id) const;
    void press(const std::string& id);
    const std::string& state() const { return state_; }
    eng::Json* record() const { return rec_; }
    std::string current() const;

private:
    eng::Json* kindRecord(const std::string& id) const;
    double factor() const;
    static double secondsAway();
    // The shop on its booster tab, at the seeds.
    static void openBoosterShop();
    bool tutorialDone() const;
    int tutorialStep() const;
    void makeButton(const std::string& id);
    void showCount(const std::string& id);
    void showTime(const std::string& id);
    std::vector<std::string> others() const;

    SeedlingsOldLinks links_;
    eng::Json* settings_ = nullptr;
    eng::Json* rec_ = nullptr;
    InitParams params_;
    std::shared_ptr<eng::Group> column_;
    std::map<std::string, Button> btns_;
    std::vector<std::string> order_;  // buttons in kind order
    std::string state_ = "close";
    eng::TimerPtr tick_;
    bool pressable_ = true;
};

}  // namespace ql
