/*
 * Each fake overrides one interface the field calls. Where it keeps a log, an action appends one
 * text line to the fake's own CallLog, so a test compares order within a module; order between two
 * fakes is not kept. Answers the field reads back are public members that a test sets beforehand.
 */
#pragma once
// Recording stand-ins for the modules the field calls (blockers, buddies, tree, goals, forest).

#include <string>
#include <vector>

#include "game/fieldlinks.h"
#include "game/fonecontrol.h"
#include "support/call_log.h"
#include "support/goals_fake.h"

namespace testsupport {

struct FakeMiniBlockers : ql::FieldMiniBlockers, CallLog {
    // Keeps the whole requests, since a log line holds just the position: position 4 logs "new 4".
    std::vector<ql::MiniBlockerRequest> made;
    void clearInExcess() override { calls.push_back("clearInExcess"); }
    void new_(const ql::MiniBlockerRequest& r) override {
        calls.push_back("new " + std::to_string(r.position));
        made.push_back(r);
    }
    void clearAll() override { calls.push_back("clearAll"); }
};

struct FakeBigBlocker : ql::FieldBigBlocker, CallLog {
    // The answer of `checkBuddyToBlocker`; asking leaves no log line.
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

// Has no log: it just answers two questions, by default not growing and with the tutorial.
struct FakeTree : ql::FieldTree {
    bool growing = false;
    bool withTutorial = true;
    bool isGrowing() const override { return growing; }
    bool GrowWithTutorial() const override { return withTutorial; }
};

struct FakeForest : ql::ForestPool, CallLog {
    void makePool(const ql::FoneParams&) override { calls.push_back("makePool"); }
    void generate_tree(int id, int number, int cur) override {
        calls.push_back("generate_tree " + std::to_string(id) + " " + std::to_string(number) + " " +
                        std::to_string(cur));
    }
    void move_static_tree(const eng::Json& data, const std::shared_ptr<ql::buddy>&) override {
        // The data is logged as compact JSON, as in `move_static_tree {"id":2}`; the buddy is left
        // out.
        calls.push_back("move_static_tree " + data.dump());
    }
    void clearMemory() override { calls.push_back("clearMemory"); }
};

}  // namespace testsupport
