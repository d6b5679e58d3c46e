#pragma once
// A stand-in for the game-server client, for the registry's `nw` slot: it answers reachability as
// a test sets it, logs every other call "nw <call>" and keeps the score requests' replies.

#include <functional>
#include <string>
#include <vector>

#include "game/gdpr/network_check.h"
#include "support/call_log.h"

namespace testsupport {

struct NetworkCheckFake : ql::network_checkApi, virtual CallLog {
    bool reachable = true;
    std::string base;
    // The friends' ids of each score request, and the reply of the last one, for the test to call.
    std::vector<std::vector<std::string>> scoreAsks;
    std::function<void(const eng::Json&)> scoreReply;

    bool isReachable() const override { return reachable; }
    void errorMessage(const std::string& message, const std::string&) override {
        calls.push_back("nw error " + message);
    }
    void pushEvent(const std::string& name, const eng::Json&) override {
        calls.push_back("nw event " + name);
    }
    void player_date_to_bd() override { calls.push_back("nw player data"); }
    void player_facebooktoken_to_bd(const std::string& token) override {
        calls.push_back("nw facebook " + token);
    }
    void player_score_to_bd(double score) override {
        calls.push_back("nw score " + std::to_string(score));
    }
    void player_score_update(const std::vector<std::string>& ids,
                             std::function<void(const eng::Json&)> reply) override {
        calls.push_back("nw friends " + std::to_string(ids.size()));
        scoreAsks.push_back(ids);
        scoreReply = std::move(reply);
    }
    void open_url_to_browser(bool) override { calls.push_back("nw terms page"); }
    void get_user_state() override { calls.push_back("nw user state"); }
    void check_show_gdpr() override { calls.push_back("nw consent check"); }
    const std::string& serverBase() const override { return base; }
};

}  // namespace testsupport
