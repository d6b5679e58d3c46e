// The wiring audit through the real game: a first start and a late game each assemble the main
// scene, and every links member the game leaves empty must stand in the allow-list beside this
// file, with its reason; every entry of the list must still be empty in one of the two. Neither
// run may call into a module the registry lacks: the game has every module it reaches.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "play.h"

using namespace playtest;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

const std::filesystem::path kAllowList =
    std::filesystem::path(QL_SOURCE_DIR) / "tests" / "play" / "wiring_allowlist.txt";

// The allow-list: "module.member  reason" a line; "#" starts a comment line.
std::map<std::string, std::string> readAllowList(std::vector<std::string>& bad) {
    std::map<std::string, std::string> out;
    std::ifstream in(kAllowList);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, reason;
        words >> name;
        std::getline(words >> std::ws, reason);
        if (name.find('.') == std::string::npos || reason.empty() || out.count(name))
            bad.push_back(line);
        else
            out[name] = reason;
    }
    return out;
}

// What the run's log names in its lines of the form head + name + tail.
std::set<std::string> namedInLines(const std::string& log, std::string_view head,
                                   std::string_view tail) {
    std::set<std::string> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(head) && line.ends_with(tail))
            out.insert(line.substr(head.size(), line.size() - head.size() - tail.size()));
    return out;
}

// The links the run's log names as empty.
std::set<std::string> emptyLinks(const std::string& log) {
    return namedInLines(log, "links: ", " is empty");
}

// The modules the run's log names as absent from the registry when a call reached for them.
std::set<std::string> absentModules(const std::string& log) {
    return namedInLines(log, "registry: ", " is absent; its calls are skipped");
}

std::string runGame(const std::filesystem::path& dir, std::vector<std::string> args) {
    Game game(dir / "documents", dir / "log.txt", std::move(args));
    EXPECT_TRUE(game.started());
    const int status = game.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.log();
    return game.log();
}

// A new player's first start, past the intro into the main scene.
std::string firstStart(const std::filesystem::path& dir) {
    return runGame(dir, {"--clock", std::to_string(kClock), "--seconds", "6", "--script",
                         introTapScript(dir).string()});
}

// A late game: the tutorial done, the forest of grown trees, a level-10 buddy, the sun tree
// growing on the current spot while a big blocker closes the zone.
std::string lateGame(const std::filesystem::path& dir) {
    const auto docs = dir / "documents";
    runGame(dir, {"--clock", std::to_string(kClock), "--seconds", "0"});
    eng::Json s = readJson(docs / "settings.json");
    EXPECT_TRUE(s.is_object());
    if (!s.is_object()) return {};
    s["training"] = {
        {"numberTrain", 20}, {"trainComplete", true}, {"zeroTree", {true, true, true}}};
    const int trees = s["layer"]["tree_count"].get<int>();
    s["buddys"] = {{{"color", "orange"},
                    {"level", 10},
                    {"current_exp", 0},
                    {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
                    {"growtree", {{"x", 140 + trees * 257 + 120}, {"y", 400}}}}};
    s["blocker"] = {{"current_phase", 1}, {"healpoints", {3, 3}}};
    s["layer"]["tree_cur"] = {
        {"xp", 0},
        {"type", "s0"},
        {"mainers", eng::Json::array()},
        {"growtree", {{"curtime", 0}, {"tick", 5}, {"time", 600}, {"exp", 1}}}};
    std::ofstream(docs / "settings.json") << s.dump();
    // The edited file stands alone: its older backups would not match it.
    std::filesystem::remove(docs / "settingscopy.json");
    std::filesystem::remove(docs / "backupgeneration.json");
    return runGame(dir, {"--clock", std::to_string(kClock + 60), "--seconds", "4"});
}

std::string listed(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += "\n  " + n;
    return out;
}

}  // namespace

TEST(WiringAudit, EveryEmptyLinkOfTheAssembledGameIsAllowedWithItsReason) {
    std::vector<std::string> bad;
    const auto allowed = readAllowList(bad);
    EXPECT_TRUE(bad.empty()) << "allow-list lines without a name and a reason, or twice: "
                             << listed({bad.begin(), bad.end()});

    struct Boot {
        const char* name;
        const char* folder;
        std::string (*run)(const std::filesystem::path&);
    };
    std::set<std::string> seen;
    for (const Boot& boot :
         {Boot{"first start", "_first", firstStart}, Boot{"late game", "_late", lateGame}}) {
        SCOPED_TRACE(boot.name);
        const std::string log = boot.run(testsupport::freshDir("play", boot.folder));
        ASSERT_NE(log.find("yasli: session start"), std::string::npos) << log;
        ASSERT_NE(log.find(" links audited, "), std::string::npos) << "the audit ran";
        std::set<std::string> unexpected;
        for (const auto& name : emptyLinks(log)) {
            seen.insert(name);
            if (!allowed.count(name)) unexpected.insert(name);
        }
        EXPECT_TRUE(unexpected.empty())
            << "empty links not in " << kAllowList.filename() << listed(unexpected);
        EXPECT_TRUE(absentModules(log).empty())
            << "calls that found their module absent:" << listed(absentModules(log));
    }
    std::set<std::string> stale;
    for (const auto& [name, reason] : allowed)
        if (!seen.count(name)) stale.insert(name);
    EXPECT_TRUE(stale.empty()) << "allowed links that the game now joins: take them off the list"
                               << listed(stale);
}
