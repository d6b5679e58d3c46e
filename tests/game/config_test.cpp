/*
 * Checks how the game picks and loads its settings: the platform column, the layout height, the
 * merge of two config.json files, the registry swapped by a scope, and haptics. The loading tests
 * share one path: write files into a fresh directory, point eng::Paths at it, start a log capture,
 * call loadConfig, then look at the returned Config and the log. The capture must exist before the
 * call, or its lines are missed. Bad input is expected to leave usable values, not to fail the
 * load.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/config.h"
#include "support/core_fixture.h"

namespace {

TEST(Config, PlatformColumnFollowsPlatformNameAndEnvironment) {
    // The name picks Android or IOS only together with "device". A simulator environment, an
    // unknown name such as "linux" and two empty strings all end at the Simulator column, whose os
    // is "ios".
    struct Case {
        const char* name;
        const char* env;
        ql::Platform want;
        const char* os;
    } cases[] = {
        {"android", "device", ql::Platform::Android, "android"},
        {"android", "simulator", ql::Platform::Simulator, "ios"},
        {"ios", "device", ql::Platform::IOS, "ios"},
        {"ios", "simulator", ql::Platform::Simulator, "ios"},
        {"linux", "device", ql::Platform::Simulator, "ios"},
        {"", "", ql::Platform::Simulator, "ios"},
    };
    ql::Config c;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + "/" + k.env);
        auto p = ql::platformOf(k.name, k.env);
        EXPECT_EQ(p, k.want);
        EXPECT_EQ(c.column(p).os, k.os);
    }
    // Android rates under the package id and has no design keys; only the desktop has a metrics
    // key.
    EXPECT_EQ(c.column(ql::Platform::Android).rateID, c.appID);
    EXPECT_FALSE(c.column(ql::Platform::Android).designKey);
    EXPECT_FALSE(c.column(ql::Platform::IOS).metricsKey);
    EXPECT_TRUE(c.column(ql::Platform::Simulator).metricsKey);
    // The desktop borrows the iOS leaderboard, and its vibrations go to the log.
    EXPECT_EQ(c.column(ql::Platform::Simulator).leaderboardKey, c.leaderboardIos);
    EXPECT_EQ(c.column(ql::Platform::Simulator).haptics, ql::Haptics::Kind::Log);
}

// The width is judged after scaling the screen to a height of 1136: 1125 x 1136 / 2436 gives
// 524.6, under 600, so the content grows to 1220.
TEST(Config, ContentHeightIsTallOnNarrowScreens) {
    EXPECT_EQ(ql::contentHeightFor(768, 1136), 1136);
    EXPECT_EQ(ql::contentHeightFor(1125, 2436), 1220);  // 524.6 < 600
    EXPECT_EQ(ql::contentHeightFor(600, 1136), 1136);   // exactly 600 is not below
    // An empty screen size must give the normal height, although its scaled width would be 0 / 0.
    EXPECT_EQ(ql::contentHeightFor(0, 0), 1136);
}

TEST(Config, DocumentsFileOverridesResourceFileKeyByKey) {
    // One load covers each case: keys found only in the resources (digestSalt, appID), a key in
    // both files where the documents win (serverBase), and a value of the wrong type
    // (serverPassword as 7).
    auto dir = coretest::freshDir();
    auto res = dir / "res", docs = dir / "docs";
    std::filesystem::create_directories(res);
    std::filesystem::create_directories(docs);
    ASSERT_TRUE(eng::writeFileAtomic(
        res / "config.json", R"({"digestSalt":"from-res","serverBase":"http://a","appID":"x.y"})"));
    ASSERT_TRUE(eng::writeFileAtomic(docs / "config.json",
                                     R"({"serverBase":"http://b","serverPassword":7})"));
    eng::Paths paths;
    paths.setResourceDir(res);
    paths.setDocumentsDir(docs);
    eng::ScopedLogCapture log;
    auto c = ql::loadConfig(paths);
    EXPECT_EQ(c.digestSalt, "from-res");
    EXPECT_EQ(c.serverBase, "http://b");
    EXPECT_EQ(c.appID, "x.y");
    EXPECT_EQ(c.serverPassword, "");  // wrong type keeps the default
    EXPECT_TRUE(log.contains("\"serverPassword\" is not a text"));
}

TEST(Config, MissingOrDamagedFilesKeepDefaults) {
    auto dir = coretest::freshDir();
    // First a syntax error, later valid JSON of the wrong shape: "[1,2]" parses but has no keys.
    // The documents directory is not created, so both loads also meet an absent file.
    ASSERT_TRUE(eng::writeFileAtomic(dir / "config.json", "{not json"));
    eng::Paths paths;
    paths.setResourceDir(dir);
    paths.setDocumentsDir(dir / "nothing-here");
    eng::ScopedLogCapture log;
    auto c = ql::loadConfig(paths);
    EXPECT_EQ(c.digestSalt, ql::Config{}.digestSalt);
    ASSERT_TRUE(eng::writeFileAtomic(dir / "config.json", "[1,2]"));
    c = ql::loadConfig(paths);
    EXPECT_EQ(c.appID, ql::Config{}.appID);
    EXPECT_TRUE(log.contains("is not a JSON object"));
}

TEST(Registry, ScopeGivesAFreshRegistryAndRestoresThePrevious) {
    // The 5 marks the outer registry. It must read 0 inside the scope and 5 again after it, so the
    // outer object is set aside and not cleared.
    ql::R().tupsToDrum = 5;
    {
        ql::RegistryScope scope;
        EXPECT_EQ(&ql::R(), &scope.registry());
        EXPECT_EQ(ql::R().tupsToDrum, 0);
        EXPECT_TRUE(ql::R().atlases.empty());
        EXPECT_EQ(ql::R().os, "ios");
    }
    EXPECT_EQ(ql::R().tupsToDrum, 5);
}

}  // namespace

namespace {

TEST(Registry, HapticsByPlatform) {
    eng::Engine e;
    eng::ScopedLogCapture log;
    ql::Haptics h;
    h.kind = ql::Haptics::Kind::None;
    h.vibrate("light");
    h.kind = ql::Haptics::Kind::Device;
    h.vibrate("heavy");
    EXPECT_EQ(e.device().haptics, std::vector<std::string>{"heavy"});
    EXPECT_FALSE(log.contains("VIBRATE"));
    h.kind = ql::Haptics::Kind::Log;
    h.vibrate("medium");
    EXPECT_TRUE(log.contains("VIBRATE"));
    // Still one entry: the Log kind writes its line without also reaching the device.
    EXPECT_EQ(e.device().haptics.size(), 1u);
}

}  // namespace

// A config that is not a plain file (a pipe would block the start, a device never ends) or is
// larger than any config is ignored with one clear line; the other file still applies.
TEST(Config, NonRegularAndOversizedFilesAreIgnoredWithOneLine) {
    struct Case {
        const char* name;
        // Returns void because gtest's ASSERT macros need that. A failed one leaves only the
        // lambda, not the test body.
        std::function<void(const std::filesystem::path&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a pipe", [](const std::filesystem::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         "is not a regular file"},
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
         "is not a regular file"},
        {"a link to a device",
         [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "is not a regular file"},
        {"two MiB of spaces",
         [](const std::filesystem::path& f) {
             // 2 << 20 is 2097152 spaces, twice the limit. They stand inside the braces, so the
             // text stays valid JSON and its size is the only reason to ignore it.
             ASSERT_TRUE(
                 eng::writeFileAtomic(f, "{\"appID\": \"big\"" + std::string(2 << 20, ' ') + "}"));
         },
         "is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = coretest::freshDir();
        std::filesystem::create_directories(dir / "docs");
        ASSERT_TRUE(eng::writeFileAtomic(dir / "config.json", R"({"appID": "from.resources"})"));
        c.make(dir / "docs" / "config.json");
        eng::Paths paths;
        paths.setResourceDir(dir);
        paths.setDocumentsDir(dir / "docs");
        eng::ScopedLogCapture log;
        const auto cfg = ql::loadConfig(paths);
        EXPECT_EQ(cfg.appID, "from.resources");
        // An ASSERT, as the next line reads lines()[0] and needs an entry there.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains(c.says)) << log.lines()[0];
        // The start must not go on with a salt that may not be the deployment's.
        EXPECT_NE(cfg.unreadable.find("docs/config.json\" " + std::string(c.says)),
                  std::string::npos)
            << cfg.unreadable;
    }
}

// Every config that is there but cannot be used is named, so the start can refuse to touch the
// save files; a syntax error is logged by its place, never by the text (a password, a salt).
TEST(Config, AConfigThatCannotBeUsedIsNamedAndItsTextNeverLogged) {
    struct Case {
        const char* name;
        std::string text;
        // Part of the message expected in cfg.unreadable; nullptr expects it empty. A password of
        // the wrong type is tolerated, while a salt of the wrong type makes the config unusable.
        const char* unreadable;  // nullptr: usable
    } cases[] = {
        {"a syntax error after the password",
         "{\n  \"serverPassword\": \"hunter2-secret\",\n  \"digestSalt\": \"salt-secret\" x\n}",
         "is not valid JSON"},
        {"a list", "[\"hunter2-secret\"]", "is not a JSON object"},
        {"a salt that is not a text", R"({"digestSalt": 7, "serverPassword": "hunter2-secret"})",
         "\"digestSalt\" is not a text"},
        {"a password that is not a text", R"({"serverPassword": 7})", nullptr},
        {"a good file", R"({"serverPassword": "hunter2-secret", "digestSalt": "salt-secret"})",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = coretest::freshDir();
        ASSERT_TRUE(eng::writeFileAtomic(dir / "config.json", c.text));
        eng::Paths paths;
        paths.setResourceDir(dir);
        paths.setDocumentsDir(dir / "nothing-here");
        eng::ScopedLogCapture log;
        const auto cfg = ql::loadConfig(paths);
        if (c.unreadable) {
            EXPECT_NE(cfg.unreadable.find(c.unreadable), std::string::npos) << cfg.unreadable;
            EXPECT_NE(cfg.unreadable.find("config.json"), std::string::npos) << cfg.unreadable;
        } else {
            EXPECT_EQ(cfg.unreadable, "");
        }
        // The passwords and salts written as texts all contain "secret", so one search covers
        // both, here in the log and below in the message.
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        }
        EXPECT_EQ(cfg.unreadable.find("secret"), std::string::npos) << cfg.unreadable;
    }
    // The syntax error names its line.
    auto dir = coretest::freshDir();
    ASSERT_TRUE(eng::writeFileAtomic(dir / "config.json", cases[0].text));
    eng::Paths paths;
    paths.setResourceDir(dir);
    paths.setDocumentsDir(dir / "nothing-here");
    eng::ScopedLogCapture log;
    ql::loadConfig(paths);
    EXPECT_TRUE(log.contains("config.json: not valid JSON at line 3, column")) << log.lines()[0];
}
