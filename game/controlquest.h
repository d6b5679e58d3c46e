#pragma once
// Ether: the egg-unlock progress. Game actions earn ether; when it reaches the threshold of the
// player's level (the number of "open" egg kinds owned) the next egg kind joins, an egg of it
// drops onto the meadow and the ether starts again from 0. The HUD reads the bar's fraction, its
// text and the egg icon from here.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ql {

// The gain keys of `appendEther`.
namespace etherAction {
inline constexpr const char* level_up = "level_up";
inline constexpr const char* grow_tree = "grow_tree";
inline constexpr const char* big_blocker = "big_blocker";
inline constexpr const char* open_food = "open_food";
inline constexpr const char* open_cloth = "open_cloth";
// "mini_block_" followed by the number of colours the blocker asked for.
std::string mini_block(int colours);
}  // namespace etherAction

// What the rest of the game asks of the ether (the registry's slot holds this, so a test can
// record the calls).
class controlquestApi {
public:
    virtual ~controlquestApi() = default;
    virtual void init() = 0;
    virtual void appendEther(const std::optional<std::string>& action,
                             std::optional<double> amount) = 0;
    void appendEther(const std::optional<std::string>& action) {
        appendEther(action, std::nullopt);
    }
    virtual void appendEtherDailyReward() = 0;
    virtual void holdEther(long long amount) = 0;
    virtual void landEther(long long part) = 0;
    virtual std::string getString() const = 0;
    virtual double getProcent() const = 0;
    virtual std::string getIconName() const = 0;
};

class controlquest : public controlquestApi {
public:
    // The ether needed at levels 1 to 23.
    static constexpr std::array<double, 23> level_ether{
        80,   350,  750,   750,   1000,  1500,  2000,   2000,   3000,    4000,    5000,   5000,
        7000, 9000, 11000, 11000, 15000, 20000, 500000, 800000, 1200000, 1800000, 2400000};

    // Binds `settings.forceegg` (made {ether = 0} when absent) and credits the ether that was
    // still in flight when the game last stopped.
    void init() override;
    // With an amount: adds it unchanged. Without: the action's gain times the quest booster (an
    // unknown action adds nothing). Then the unlock test and the HUD bar.
    void appendEther(const std::optional<std::string>& action,
                     std::optional<double> amount) override;
    using controlquestApi::appendEther;
    // A quarter of the threshold. The argument plays no part.
    void appendEtherDailyReward(double ignored);
    void appendEtherDailyReward() override { appendEtherDailyReward(0); }
    // Ether claimed whose tokens still fly to the bar. It waits in the record ("inflight"), so a
    // save meanwhile keeps it with the claim; each landing moves its part to the ether (at most
    // what waits, so nothing lands twice), and `init` credits what a stop kept from landing.
    void holdEther(long long amount) override;
    void landEther(long long part) override;
    long long etherInFlight() const;
    void checkRelevantQuest();
    void setForce();

    // The threshold of the current level; past the table, the last one.
    double threshold() const;
    std::string getString() const override;
    double getProcent() const override;
    std::string getIconName() const override;

    double ether() const;
    bool last() const;
    // A number as plain decimal text without trailing zeros (20, 87.5).
    static std::string plain(double v);

private:
    nlohmann::json& record() const;
    std::optional<double> gain(const std::string& action) const;

    bool pastTableLogged_ = false;
};

}  // namespace ql
