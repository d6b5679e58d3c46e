#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/due.h"

namespace eng {

struct ServiceHost;
class LocalStore;

// The platform's games service (leaderboards and achievements). It never signs in by itself:
// only signIn() starts a sign-in, and scores are sent only while signed in.
class GamesService {
public:
    explicit GamesService(ServiceHost& h) : host_(h) {}
    virtual ~GamesService() = default;
    bool signedIn() const { return signedIn_; }
    // Starts a sign-in; `done` gets the outcome on the game thread, never inside the call.
    void signIn(std::function<void(bool)> done);
    // Sends a score to a leaderboard; while signed out it is dropped (logged). The reply is not
    // reported.
    void submitScore(const std::string& leaderboard, int64_t score);
    // Opens the service's own leaderboard or achievements view; nothing while signed out.
    void showLeaderboard(const std::string& leaderboard);
    void showAchievements();
    void update();

protected:
    virtual void startSignIn() = 0;
    virtual void submit(const std::string& leaderboard, int64_t score) = 0;
    virtual void view(const std::string& what, const std::string& leaderboard) = 0;
    // Ends the sign-in under way with this outcome (delivered at the next frame).
    void finishSignIn(bool ok);
    ServiceHost& host_;

private:
    bool signedIn_ = false, signingIn_ = false;
    std::vector<std::function<void(bool)>> waiting_;
    DueEvents<bool> outcomes_;
};

// Tests and headless scripts: a sign-in waits until answerSignIn() (or a planned answer).
class ScriptedGames : public GamesService {
public:
    using GamesService::GamesService;
    // Answers the sign-in under way; with none under way, the next one.
    void answerSignIn(bool ok);
    bool signInWaiting() const { return waiting_; }
    struct Score {
        std::string leaderboard;
        int64_t score;
    };
    std::vector<Score> submitted;  // only those sent while signed in
    std::vector<std::string> views;
    int signIns = 0;

protected:
    void startSignIn() override;
    void submit(const std::string& leaderboard, int64_t score) override {
        submitted.push_back({leaderboard, score});
    }
    void view(const std::string& what, const std::string& lb) override {
        views.push_back(what + (lb.empty() ? "" : " " + lb));
    }

private:
    bool waiting_ = false;
    std::deque<bool> planned_;
};

// The desktop: signing in signs the local player in at once; scores go to a local leaderboard in
// the documents folder that keeps each board's best score, and the leaderboard view is a native
// alert with that score.
class DesktopGames : public GamesService {
public:
    DesktopGames(ServiceHost& h, std::shared_ptr<LocalStore> store);
    // The best score kept for a board, 0 when none.
    int64_t best(const std::string& leaderboard) const;

protected:
    void startSignIn() override { finishSignIn(true); }
    void submit(const std::string& leaderboard, int64_t score) override;
    void view(const std::string& what, const std::string& leaderboard) override;

private:
    std::shared_ptr<LocalStore> store_;
};

}  // namespace eng
