/*
 * Gathers sign-in callers behind one attempt and answers them all from update(); scores and views
 * reach the derived service only once signed in. signIn() calls startSignIn(), the derived class
 * ends the attempt with finishSignIn(), and the outcome waits in outcomes_ until update() takes
 * it. The scripted variant pairs answers with attempts in either order, while the desktop variant
 * answers at once and keeps best scores in the store.
 */
#include "engine/services/games.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/services/device.h"
#include "engine/services/store.h"

namespace eng {

void GamesService::signIn(std::function<void(bool)> done) {
    if (done) waiting_.push_back(std::move(done));
    // A caller arriving during an attempt only joins waiting_, so one outcome answers them all.
    if (signingIn_) return;
    signingIn_ = true;
    log("games service: signing in");
    startSignIn();
}

void GamesService::finishSignIn(bool ok) { outcomes_.post(host_.clock.millis(), ok); }

void GamesService::submitScore(const std::string& leaderboard, int64_t score) {
    if (!signedIn_) {
        log("games service: not signed in, score " + std::to_string(score) + " not sent");
        return;
    }
    log("games service: score " + std::to_string(score) + " to \"" + leaderboard + "\"");
    submit(leaderboard, score);
}

void GamesService::showLeaderboard(const std::string& leaderboard) {
    if (!signedIn_) {
        log("games service: not signed in, no leaderboard");
        return;
    }
    view("leaderboard", leaderboard);
}

void GamesService::showAchievements() {
    if (!signedIn_) {
        log("games service: not signed in, no achievements");
        return;
    }
    view("achievements", {});
}

void GamesService::update() {
    for (bool ok : outcomes_.takeDue(host_.clock.millis())) {
        signingIn_ = false;
        // A later failed attempt leaves an earlier success standing.
        signedIn_ = signedIn_ || ok;
        log(std::string("games service: sign-in ") + (ok ? "succeeded" : "failed"));
        // The list is detached before the calls, so a callback that calls signIn() again starts a
        // new attempt and waits for that outcome instead.
        auto done = std::move(waiting_);
        waiting_.clear();
        for (auto& d : done) d(ok);
    }
}

void ScriptedGames::answerSignIn(bool ok) {
    if (waiting_) {
        waiting_ = false;
        finishSignIn(ok);
    } else {
        planned_.push_back(ok);
    }
}

void ScriptedGames::startSignIn() {
    ++signIns;
    // Set before a planned answer is used; otherwise answerSignIn() would put it back in planned_.
    waiting_ = true;
    if (!planned_.empty()) {
        bool ok = planned_.front();
        planned_.pop_front();
        answerSignIn(ok);
    }
}

DesktopGames::DesktopGames(ServiceHost& h, std::shared_ptr<LocalStore> store)
    : GamesService(h), store_(std::move(store)) {}

int64_t DesktopGames::best(const std::string& leaderboard) const {
    Json boards = store_ ? store_->get("leaderboards") : Json();
    if (!boards.is_object()) return 0;
    return getInteger(boards, leaderboard).value_or(0);
}

void DesktopGames::submit(const std::string& leaderboard, int64_t score) {
    // Only an improvement is written: with 120 kept, another 120 is ignored and 121 replaces it. A
    // board without an entry counts as 0, so a first score of 0 or less is not stored.
    if (!store_ || score <= best(leaderboard)) return;
    Json boards = store_->get("leaderboards");
    if (!boards.is_object()) boards = Json::object();
    boards[leaderboard] = score;
    store_->set("leaderboards", std::move(boards));
}

void DesktopGames::view(const std::string& what, const std::string& leaderboard) {
    if (what == "leaderboard")
        host_.device.nativeAlerts().show(
            {"Leaderboard", "Your best score: " + std::to_string(best(leaderboard)), {"Ok"}, {}});
    else
        host_.device.nativeAlerts().show(
            {"Achievements", "No achievements are kept on this computer.", {"Ok"}, {}});
}

}  // namespace eng
