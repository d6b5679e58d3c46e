#pragma once
// Recording stand-ins for the modules the field calls (blockers, buddies, tree, goals, forest).

#include <string>
#include <vector>

#include "game/fieldlinks.h"
#include "game/fonecontrol.h"

namespace testsupport {

// Every call as one line, in order.
struct CallLog {
    std::vector<std::string> calls;
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

struct FakeMiniBlockers : ql::FieldMiniBlockers, CallLog {
    std::vector<ql::MiniBlockerRequest> made;
    void clearInExcess() override { calls.push_back("clearInExcess"); }
    void new_(const ql::MiniBlockerRequest& r) override {
        calls.push_back("new " + std::to_string(r.position));
        made.push_back(r);
    }
    void clearAll() override { calls.push_back("clearAll"); }
};

struct FakeBigBlocker : ql::FieldBigBlocker, CallLog {
    bool stuck = false;
    void createblocker(int kind) override {
        calls.push_back("createblocker " + std::to_string(kind));
    }
    void genblocker() override { calls.push_back("genblocker"); }
    bool checkBuddyToBlocker() override { return stuck; }
    void createWorker() override { calls.push_back("createWorker"); }
};

struct FakeBuddies : ql::FieldBuddies, CallLog {
    void danceAll() override { calls.push_back("danceAll"); }
    void cheerAll() override { calls.push_back("cheerAll"); }
    void stopDanceAll() override { calls.push_back("stopDanceAll"); }
};

struct FakeTree : ql::FieldTree {
    bool growing = false;
    bool withTutorial = true;
    bool isGrowing() const override { return growing; }
    bool GrowWithTutorial() const override { return withTutorial; }
};

struct FakeGoals : ql::FieldMissions, ql::FieldAchievements, ql::FieldHints, CallLog {
    void checkActive(const nlohmann::json& r) override { calls.push_back("mission " + r.dump()); }
    void checkActiveAchievement(const nlohmann::json& r) override {
        calls.push_back("achievement " + r.dump());
    }
    void controller(const nlohmann::json& r) override { calls.push_back("hint " + r.dump()); }
};

struct FakeForest : ql::ForestPool, CallLog {
    void makePool(const ql::FoneParams&) override { calls.push_back("makePool"); }
    void generate_tree(int id, int number, int cur) override {
        calls.push_back("generate_tree " + std::to_string(id) + " " + std::to_string(number) + " " +
                        std::to_string(cur));
    }
    void move_static_tree(const eng::Json& data, const std::shared_ptr<ql::buddy>&) override {
        calls.push_back("move_static_tree " + data.dump());
    }
    void clearMemory() override { calls.push_back("clearMemory"); }
};

}  // namespace testsupport
