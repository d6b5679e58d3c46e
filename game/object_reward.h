#pragma once
// Rubies, seeds and ether delivered as flying tokens: each token heads for its HUD counter and
// its part shows there when it arrives. The whole amount counts as the player's from the launch
// (held as in flight, which the saves keep), so a save or a stop during the flight neither loses
// nor repeats it. A scene change cancels the tokens still in the air; what they carried stays
// held and is credited at the next start.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display/object.h"
#include "game/imghelper_paths.h"

namespace ql {

struct TokenFlight {
    double x = 0, y = 0;
    double count = 0;                 // tokens; a fraction flies its whole part
    double value = 1;                 // per token
    bool vip = false;                 // ether: each token tinted at random
    std::weak_ptr<eng::Group> group;  // rubies: empty is the front layer
};

// Whole units for each of `count` tokens carrying `value` each: every token gets the whole part
// of the call's total divided evenly, the last one also takes what remains, so the call still
// credits its total (value × count, rounded to a whole unit).
std::vector<long long> wholeShares(double value, int count);

class object_reward : public std::enable_shared_from_this<object_reward> {
public:
    void init(std::weak_ptr<eng::Group> front_gp) { front_gp_ = std::move(front_gp); }

    void fly_ruby(const TokenFlight& p);
    void fly_seed(const TokenFlight& p);
    // Each token credits ceil(value / count).
    void fly_ether(const TokenFlight& p);

    struct Token {
        std::shared_ptr<eng::Image> img;
        trajectory path;
        long long value = 0;
        std::function<void()> method;
        std::optional<double> time;
        // Weak: the frame list owns the listener, which owns the token.
        std::weak_ptr<EnterFrame> vAnime;
    };
    // One frame of a token's flight at clock time `nowMs`.
    void fly(const std::shared_ptr<Token>& token, double nowMs);

private:
    void launch(std::vector<std::shared_ptr<Token>> tokens, double gapMs);
    std::weak_ptr<eng::Group> front_gp_;
};

}  // namespace ql
