// The game starts in English whatever language its settings name: the catalogue holds the texts
// of ten more languages, yet the start takes the settings back to English and every catalogue
// text on the screen is the English one.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/backend/headless/headless.h"
#include "engine/backend/headless/script.h"
#include "engine/core/stop.h"
#include "engine/display/object.h"
#include "engine/io/async_write.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/globdata.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/saveread.h"
#include "play.h"
#include "support/start_in_process.h"

using namespace playtest;

namespace {

using eng::Json;

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

void collectTexts(const eng::DisplayObject& o, std::vector<std::string>& out) {
    if (const auto* t = dynamic_cast<const eng::Text*>(&o)) out.push_back(t->text());
    if (const auto* g = dynamic_cast<const eng::Group*>(&o))
        for (const auto& c : g->children())
            if (c) collectTexts(*c, out);
}

// Every text of the catalogue in one language, and the English ones, as one set each.
void catalogueTexts(const Json& node, const std::string& code, std::set<std::string>& out) {
    if (!node.is_object()) return;
    if (auto it = node.find(code); it != node.end()) {
        if (it->is_string()) out.insert(it->get<std::string>());
        if (it->is_object() || it->is_array())
            for (const auto& v : *it)
                if (v.is_string()) out.insert(v.get<std::string>());
    }
    if (node.contains("en")) return;
    for (const auto& [key, child] : node.items()) catalogueTexts(child, code, out);
}

TEST(Languages, AGameWhoseSettingsNameAnotherLanguageStartsInEnglish) {
    const auto dir = freshDir();
    const auto docs = dir / "documents";
    ASSERT_NO_FATAL_FAILURE(firstRun(dir, docs, kClock));
    // The settings file as a player's edit (or an older build) could leave it.
    const auto file = docs / "settings.json";
    auto text = eng::readText(file);
    ASSERT_TRUE(text && !text->empty() && text->front() == '{') << "settings.json carries a digest";
    auto settings = eng::parseJson(*text, "settings");
    ASSERT_TRUE(settings);
    (*settings)["lang"] = "de";
    ASSERT_TRUE(eng::writeFileAtomic(file, settings->dump(1)));

    std::vector<std::string> shown;
    std::string lang;
    std::set<std::string> english, german;
    bool started = false, modules = false;
    testsupport::playInProcess(
        {.resources = QL_RES_DIR, .documents = docs.string(), .unixStart = kClock + 60}, false,
        [&](eng::Engine& engine, double) {
            if (!ql::sessionStarted()) return true;
            started = true;
            // The HUD's labels and the tutorial's first hint are up a few seconds later.
            for (double more = 0; more < 4000; more += 50) engine.step(50);
            collectTexts(engine.stage(), shown);
            modules = ql::R().GD && ql::R().constdata;
            if (modules) {
                lang = eng::getString(ql::R().GD->settings, "lang").value_or("");
                catalogueTexts(ql::R().constdata->text, "en", english);
                catalogueTexts(ql::R().constdata->text, "de", german);
            }
            return false;
        });
    ASSERT_TRUE(started) << "no session within 10 s";
    ASSERT_TRUE(modules);
    EXPECT_EQ(lang, "en");
    std::size_t fromCatalogue = 0;
    std::string all;
    for (const auto& s : shown) {
        all += "\"" + s + "\" ";
        if (english.count(s)) ++fromCatalogue;
        if (german.count(s) && !english.count(s)) ADD_FAILURE() << "a German text on screen: " << s;
    }
    EXPECT_GT(fromCatalogue, 0u) << all;
}

}  // namespace
