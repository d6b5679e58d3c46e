#pragma once
// The seed stock: every new tree is planted from a seed. Planting takes one (while a big blocker
// stands its sun tree needs none); taking the last one starts a one-hour countdown, at whose end
// 5 seeds are added; an absence of more than an hour also brings a smaller stock up to 5; rewards
// and the shop add seeds at any time, also beyond 5. The HUD's seed counter shows the stock, or
// the countdown while the stock is empty.
//
// The record is `settings.seedlings` = {current ("s1"), count, seconds (only while the countdown
// runs), inflight (seeds claimed whose tokens have not landed yet)}.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "game/links_listing.h"

namespace ql {

// A seed kind.
struct SeedKind {
    std::string id;
    int max = 5;  // seeds a refill adds
    std::string img;
    struct {
        int c_l = 4, mn_b = 1, c_b = 10;  // candy-drop parameters of the tree's payouts
    } candys;
    int reduction = 3600;  // the countdown, in seconds
};

// The stock shows itself in the registry's HUD seed counter; the settings and the time away (the
// economy's `getSecond`) are the registry's. The planting stays a link: the stock starts before
// the tree, and the tree sets it once its own scene step has set the tree up.
struct SeedlingLinks {
    std::function<void()> newGrowTree;  // plant when no tree grows
};
QL_LINKS(SeedlingLinks, newGrowTree);

class seedling : public std::enable_shared_from_this<seedling> {
public:
    std::map<std::string, SeedKind> types;
    // The pending countdown tick, or null.
    eng::TimerPtr updateID;

    explicit seedling(SeedlingLinks links = {});
    void bind(SeedlingLinks links);
    SeedlingLinks& links() { return links_; }

    // Binds the record (an older form with a list of kinds becomes {"s1", 5}), adds the seeds
    // still in flight when the game stopped, applies the time away, arms the countdown's tick
    // while it runs and shows the stock. The module must be owned
    // by a shared_ptr for its timers to reach it.
    void init();
    // The time away of a resume: as at init, without a second tick chain.
    void resume_game();
    // "s0" while a big blocker stands (no seed taken), "s1" when a seed was taken, nothing when
    // the stock is empty.
    std::optional<std::string> use_seedlings();
    // Adds seeds (the stock may pass 5), stops a running countdown, bounces the counter and asks
    // the tree to plant.
    void append_seedlings(int count);
    // Seeds claimed whose tokens still fly to the counter. They wait in the record ("inflight"),
    // so a save meanwhile keeps them with the claim; each landing adds its part to the stock (at
    // most what waits, so nothing lands twice), and `init` adds what a stop kept from landing.
    void holdSeedlings(int count);
    void landSeedlings(int count);
    int inFlight();
    // The countdown text: "59:59" below an hour, "   1h" from an hour on.
    static std::string convert_time(std::int64_t sec);

    // Steps: the time away (true while the countdown goes on), and one countdown tick.
    bool timespike(std::int64_t away);
    void update();

    // The live record (made when missing or damaged).
    nlohmann::json& seedlings();
    int count();
    std::optional<std::int64_t> seconds();

private:
    std::int64_t away() const;
    void show(const std::string& value) const;
    void armTick();
    void normalise();

    SeedlingLinks links_;
};

}  // namespace ql
