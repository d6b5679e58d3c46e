#pragma once
// `gamecenterapi`: the bridge to the platform's games service, used for one thing: the player's
// score on its leaderboard. Nothing in the game starts a sign-in, so a score is only recorded;
// it goes to the leaderboard only while the service reports itself signed in.

#include <cstdint>
#include <string>

namespace eng {
class GamesService;
}

namespace ql {

class gamecenterapi {
public:
    // `games` is the device's games service, null on a platform without one; `leaderboardKey`
    // the leaderboard's id on this platform.
    gamecenterapi(eng::GamesService* games, std::string leaderboardKey, double score = 0);

    void submitScore(double score);

    double score = 0;  // the last score handed over

private:
    eng::GamesService* games_;
    std::string leaderboardKey_;
};

}  // namespace ql
