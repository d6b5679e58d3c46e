/*
 * Keeps the score last handed over and passes it to the platform's leaderboard, provided a games
 * service exists and is signed in.
 */
#include "game/gamecenterapi.h"

#include <cmath>
#include <utility>

#include "engine/services/games.h"

namespace ql {

gamecenterapi::gamecenterapi(eng::GamesService* games, std::string leaderboardKey, double score)
    : score(score), games_(games), leaderboardKey_(std::move(leaderboardKey)) {}

void gamecenterapi::submitScore(double value) {
    score = value;
    if (!games_ || !games_->signedIn()) return;
    // Converting NaN or infinity to an integer is undefined, so such a value stays in `score`
    // only; 12.9 goes out as 12.
    if (!std::isfinite(value)) return;
    games_->submitScore(leaderboardKey_, static_cast<int64_t>(value));
}

}  // namespace ql
