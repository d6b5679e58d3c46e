/*
 * Keeps the player's settings as one JSON record and stores it together with the inventory as one
 * saved game. load reads the file and ends in setDefault, which fills gaps and replaces misfitting
 * values from defaults, counts the start, sets up the inventory and saves. A save has two halves:
 * saveJobs builds and checks the texts, saveWritten takes the outcome, and save runs both around
 * its own commit. Two flags stop writing: blocked_ when a file on disk must stay as it is,
 * savingDisabled_ once remove_files has been called.
 */
#include "game/globdata.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/io/commit.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/controlfiles.h"
#include "game/inventory.h"
#include "game/saveread.h"

namespace fs = std::filesystem;

namespace ql {
namespace {

bool isContainer(const eng::Json& v) { return v.is_object() || v.is_array(); }

const char* kindName(const eng::Json& v) {
    if (v.is_object()) return "a record";
    if (v.is_array()) return "a list";
    if (v.is_string()) return "a text";
    if (v.is_number()) return "a number";
    if (v.is_boolean()) return "a boolean";
    return "nothing";
}

void mergeInto(eng::Json& stored, const eng::Json& defaults, const std::string& path,
               std::string_view file);

// The number a text spells in JSON's own form ("12", "-0.5", "1e3"); nothing for anything else,
// for numbers beyond a double and for texts longer than any number a player would type.
std::optional<eng::Json> numberFromText(const eng::Json& v) {
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > 64) return std::nullopt;
    // The false makes a bad text give a discarded value instead of an exception. "12abc" and "012"
    // end there; "true" parses but is not a number.
    eng::Json n = eng::Json::parse(s, nullptr, false);
    if (n.is_discarded() || !n.is_number()) return std::nullopt;
    if (n.is_number_float() && !std::isfinite(n.get<double>())) return std::nullopt;
    return n;
}

// Merges one default into one stored slot (null meaning absent).
void mergeSlot(eng::Json& slot, const eng::Json& def, const std::string& path,
               std::string_view file) {
    // Also the path of a key the save lacks, since stored[key] in mergeInto has just created it as
    // null.
    if (slot.is_null()) {
        slot = def;
        return;
    }
    const bool defContainer = isContainer(def);
    if (!defContainer && !isContainer(slot)) {
        // Between plain values, only a default that is a number checks the stored kind. lastday
        // defaults to false, yet a text stored there stays; a wrong lang stays too, and check_lang
        // deals with it later.
        if (!def.is_number() || slot.is_number()) return;  // a stored plain value stays
        // For score a stored "12" becomes 12, while "abc" or true is replaced by the default 0.
        if (auto number = numberFromText(slot)) {
            eng::log("globdata: " + std::string(file) + ": " + path + " holds the text \"" +
                     eng::printable(slot.get<std::string>()) +
                     "\" where a number belongs; read as " + number->dump());
            slot = std::move(*number);
            return;
        }
        eng::log("globdata: " + std::string(file) + ": " + path + " holds " + kindName(slot) +
                 " where a number belongs; the default is used");
        slot = def;
        return;
    }
    if (defContainer && slot.type() == def.type()) {
        mergeInto(slot, def, path, file);
        return;
    }
    // An empty record and an empty list are the same thing to older saves.
    if (defContainer && isContainer(slot)) {
        // A stored [] where forceegg's {"ether": 0} belongs takes the whole default; nothing is
        // lost, so nothing is logged.
        if (slot.empty()) {
            slot = def;
            return;
        }
        // An empty default says nothing about the contents, so a filled list stored under
        // buddy_to_tree is kept although its default is a record.
        if (def.empty()) return;
    }
    // Reached by a plain value against a container or the reverse, and by a filled list against a
    // filled record or the reverse: the two cannot be combined, so the stored value is replaced
    // whole.
    eng::log("globdata: " + std::string(file) + ": " + path + " holds " + kindName(slot) +
             " where " + kindName(def) + " belongs; the default is used");
    slot = def;
}

void mergeInto(eng::Json& stored, const eng::Json& defaults, const std::string& path,
               std::string_view file) {
    if (defaults.is_object() && stored.is_object()) {
        for (const auto& [key, def] : defaults.items()) {
            // Keys that only the save has are not visited and survive; the path is built for the
            // log, as in "seedlings.count".
            mergeSlot(stored[key], def, path.empty() ? key : path + "." + key, file);
        }
    } else if (defaults.is_array() && stored.is_array()) {
        for (std::size_t i = 0; i < defaults.size(); ++i) {
            // Lists fill by position: a stored [40,41] against next_fones' default [8,13,17,14,23]
            // ends as [40,41,17,14,23].
            if (i >= stored.size()) {
                stored.push_back(defaults[i]);
            } else {
                mergeSlot(stored[i], defaults[i], path + "[" + std::to_string(i + 1) + "]", file);
            }
        }
    }
}

std::string todayText() {
    if (eng::Engine::exists()) return eng::Engine::current().clock().dayOfYear();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    std::strftime(buf, sizeof buf, "%j", &tm);
    return buf;
}

// One more start; a count that is not a number starts again from 1.
void countStart(eng::Json& record) {
    eng::Json& c = record["start_count"];
    // Tested first because is_number_integer is true for unsigned values too, and one above the
    // signed maximum would not fit the int64 below.
    if (c.is_number_unsigned()) {
        auto v = c.get<std::uint64_t>();
        if (v < std::numeric_limits<std::uint64_t>::max()) c = v + 1;
    } else if (c.is_number_integer()) {
        auto v = c.get<std::int64_t>();
        if (v < std::numeric_limits<std::int64_t>::max()) c = v + 1;
    } else if (c.is_number_float()) {
        c = c.get<double>() + 1;
    } else {
        eng::log(std::string("globdata: start_count holds ") + kindName(c) + "; counting from 1");
        c = 1;
    }
}

}  // namespace

void mergeDefaults(eng::Json& stored, const eng::Json& defaults, std::string_view where) {
    mergeInto(stored, defaults, "", where);
}

globdata::globdata(fs::path documents, inventory& inv)
    : documents_(std::move(documents)), inventory_(inv) {
    // The inventory's own "save now" is this one: the two files are one saved game.
    inventory_.partner(this, alive_);
}

std::shared_ptr<globdata> globdata::open(inventory& inv) {
    auto gd = std::make_shared<globdata>(saveFolder(), inv);
    gd->load();
    return gd;
}

eng::Json globdata::defaults(const std::string& today) {
    using eng::Json;
    const Json emptyList = Json::array();
    const Json emptyRecord = Json::object();
    // The kind of each value matters as much as the value, since mergeSlot judges stored data by
    // it: maxEggs turns a stored "7" into 7, while candy_for_lack_of, a text here, leaves whatever
    // plain value is stored.
    return Json{
        {"musicOn", true},
        {"soundOn", true},
        {"notification", false},
        {"hints", true},
        {"debug", false},
        {"debug_memory_usage_console", false},
        {"debug_perfomance", false},
        {"debug_boxes", false},
        {"start_count", 0},
        {"lang", "en"},
        {"buddys", emptyList},
        {"maxEggs", 10},
        {"score", 0},
        {"seedlings", {{"current", "s1"}, {"count", 5}}},
        {"candy_for_lack_of", "0"},
        {"dailyreward", {{"day", 0}, {"lastday", false}}},
        {"params_reward_box", {{"append_ruby", {{"cur", 2}, {"max", 2}}}}},
        {"forceegg", {{"ether", 0}}},
        {"levels_egg", {{"pok1", 1}}},
        {"alarm", {{"clothes", emptyList}, {"foods", emptyList}, {"eggs", emptyList}}},
        {"training",
         {{"trainComplete", false},
          {"numberTrain", 0},
          {"zeroTree", Json::array({false, false, false})}}},
        {"new_egg", {{"egg_1a", true}}},
        {"lastFone", 1},
        {"buddy_to_tree", emptyRecord},
        {"list_tpfones", Json::array({1})},
        {"next_fones", Json::array({8, 13, 17, 14, 23})},
        {"versus_game", "3.4"},
        {"missions",
         {{"day_create_weekly_quest", today},
          {"weekly", {{"id", "grow_buddys"}, {"current", 0}, {"reward", "free_egg_1"}}}}},
        {"achievement", {{"vip", emptyRecord}, {"store", emptyRecord}, {"game", emptyRecord}}},
        {"buddy_house", emptyList},
        {"tree_evol_five", emptyRecord},
        {"freetimebox", emptyRecord},
        {"consumable_eggs", emptyRecord},
        {"forest_mining", {{"time", 0}, {"list", emptyList}}},
        {"facebook",
         {{"list_friends", emptyList}, {"list_invited", emptyList}, {"player_data", emptyRecord}}},
        {"map",
         {{"last_tree", 0},
          {"tree_with_buddy", emptyRecord},
          {"reward_after_blocker", emptyRecord}}},
        {"bottom_shop", emptyRecord},
    };
}

// Put in whole when the save has no usable layer; it is not part of defaults, so a stored layer is
// never merged with it. The tree_count of 3 goes with the three rows.
eng::Json globdata::defaultLayer() {
    const eng::Json row = {
        {"tree", {{"xp", 1}, {"type", "s1"}}},
        {"buddy",
         {{"type", "pok1"},
          {"level", 10},
          {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}}}},
        {"second", 120},
    };
    return eng::Json{{"tree_count", 3}, {"lasttree", eng::Json::array({row, row, row})}};
}

void globdata::load() {
    settings = eng::Json::object();
    const fs::path file = documents_ / filename;
    eng::FileRead text = eng::readFile(file, kMostSaveBytes);
    // The save in setDefault replaces the file, so its bad text is first kept under another name;
    // if that fails, blocking the save is what preserves it.
    auto keepBad = [&](const std::string& problem) {
        eng::log("globdata: " + filename + " " + problem + "; the defaults are used");
        if (auto aside = keepAside(file, "bad")) {
            eng::log("globdata: the bad text was kept as " + aside->filename().string());
        } else {
            block("the bad " + filename + " could not be kept aside");
        }
    };
    switch (text.status) {
        case eng::FileRead::Missing:
            break;
        case eng::FileRead::Unreadable:
            // An unreadable file may still hold a good save, so the game runs on defaults and
            // leaves the file alone.
            block(filename + " cannot be read (" + text.error + "); it is left as it is");
            break;
        case eng::FileRead::TooLarge:
            keepBad("is too large (" + text.error + ")");
            break;
        case eng::FileRead::Ok: {
            auto value = eng::parseJson(text.text, filename);
            std::vector<std::string> reset;
            if (value && value->is_object()) {
                settings = std::move(*value);
            } else if (auto sound = parseWithoutDeepMembers(text.text, reset)) {
                // One member nested too deep: only it takes its default; the text is kept.
                for (const auto& name : reset)
                    eng::log("globdata: " + filename + ": \"" + eng::printable(name) +
                             "\" is nested too deep; it takes its default, the rest is kept");
                if (auto aside = keepAside(file, "bad")) {
                    eng::log("globdata: the damaged text was kept as " +
                             aside->filename().string());
                } else {
                    block("the damaged " + filename + " could not be kept aside");
                }
                settings = std::move(*sound);
            } else if (!text.text.empty()) {
                // A file with text in it is kept aside; an empty one holds nothing worth keeping
                // and goes straight to the defaults.
                keepBad("is not a JSON object");
            } else {
                eng::log("globdata: " + filename + " is not a JSON object; the defaults are used");
            }
            break;
        }
    }
    setDefault();
}

void globdata::setDefault() {
    // Merged first, since the steps after it rely on the keys being there: lang for the check,
    // start_count for the count.
    mergeDefaults(settings, defaults(todayText()), filename);
    if (!check_lang()) settings["lang"] = "en";
    countStart(settings);
    // Must come before the save, which writes the inventory's text too, and before blocked() is
    // asked.
    inventory_.setup();
    // The two files go together: when one must stay as it is, neither is written.
    if (inventory_.blocked()) block("the inventory file must stay as it is");
    // The default layout is filled in after this save, so it is not in the file until a later one.
    save();
    auto layer = settings.find("layer");
    if (layer == settings.end() || !layer->is_object()) {
        if (layer != settings.end() && !layer->is_null()) {
            eng::log(std::string("globdata: layer holds ") + kindName(*layer) +
                     " where a record belongs; the default layout is used");
        }
        settings["layer"] = defaultLayer();
    }
}

void globdata::block(const std::string& why) {
    // The first reason is the one logged. The flag is set before the inventory is told, so a call
    // back from there ends here.
    if (blocked_) return;
    blocked_ = true;
    eng::log("globdata: " + why + "; nothing is saved this run");
    inventory_.block("the settings are not saved this run");
}

// Indented while that fits the reader's limit, otherwise without indents. The result may still be
// too large; saveJobs measures it and refuses.
std::string globdata::encode() const {
    std::string text = eng::dumpJson(settings, 2);
    if (text.size() <= kMostSaveBytes) {
        unindented_ = false;
        return text;
    }
    std::string compact = eng::dumpJson(settings, -1);
    if (compact.size() < text.size() && !unindented_) {
        unindented_ = true;
        eng::log("globdata: " + filename + " indented would be " + std::to_string(text.size()) +
                 " bytes, more than the game reads back; it is written without indents (" +
                 std::to_string(compact.size()) + " bytes)");
    }
    return compact;
}

bool globdata::save() {
    if (savingDisabled_) return false;
    // Runs before the texts are built, so what it changes in the settings is part of this save.
    if (beforeSave) beforeSave();
    auto jobs = saveJobs();
    if (!jobs) return false;
    // A save of the running game may still be on its way to disk; it must not land after this one.
    eng::AsyncWriter::shared().waitIdle();
    std::vector<eng::CommitFile> files;
    for (auto& f : *jobs) files.push_back({std::move(f.path), std::move(f.bytes)});
    const bool ok = eng::writeCommit(files, commitMark());
    saveWritten(ok);
    if (!ok) {
        eng::log("globdata: could not save " + filename + " (nor " + inventory::filename +
                 ", saved with it); both stay in memory");
        return false;
    }
    return true;
}

// Gives the texts for one joint write, or nothing. A caller that writes them itself must hand the
// result to saveWritten; a refusal has already been recorded here as a failed save, except once
// saving is disabled.
std::optional<std::vector<eng::AsyncWriter::File>> globdata::saveJobs() {
    if (savingDisabled_) return std::nullopt;
    if (blocked_ || inventory_.blocked()) {
        lastSaveFailed_ = true;
        inventory_.saveWritten(false);
        return std::nullopt;
    }
    std::vector<eng::AsyncWriter::File> out;
    // An empty store is no inventory yet (a first start before the starting inventory): it
    // writes nothing over what the folder holds.
    if (!inventory_.empty()) out.push_back({documents_ / inventory::filename, inventory_.encode()});
    out.push_back({documents_ / filename, encode()});
    // The reader's limit bounds the writer: a text the next start would refuse replaces nothing.
    for (const auto& f : out) {
        // One oversized text refuses both files, as a new inventory beside old settings would be a
        // mixed save.
        if (f.bytes.size() <= kMostSaveBytes) continue;
        if (!tooLarge_) {
            tooLarge_ = true;
            eng::log("globdata: the save is refused: " + f.path.filename().string() + " would be " +
                     std::to_string(f.bytes.size()) + " bytes, more than the " +
                     std::to_string(kMostSaveBytes) +
                     " the game reads back; both save files stay as they were");
        }
        lastSaveFailed_ = true;
        inventory_.saveWritten(false);
        return std::nullopt;
    }
    if (tooLarge_) {
        tooLarge_ = false;
        eng::log("globdata: the save fits again and is written");
    }
    // Names of the latest set only: saveWritten(true) credits whatever is listed at that time.
    pending_.clear();
    for (const auto& f : out) pending_.push_back(f.path.filename().string());
    return out;
}

fs::path globdata::commitMark() const { return documents_ / controlfiles::commitFilename; }

void globdata::saveWritten(bool ok) {
    lastSaveFailed_ = !ok;
    inventory_.saveWritten(ok);
    if (!ok) return;
    for (const auto& name : pending_) {
        if (std::find(written_.begin(), written_.end(), name) == written_.end())
            written_.push_back(name);
    }
}

bool globdata::check_lang() const {
    // A missing or non-text lang fails like an unknown one, and setDefault then puts in "en".
    auto lang = eng::getString(settings, "lang");
    return lang && std::find(list_lang.begin(), list_lang.end(), *lang) != list_lang.end();
}

void globdata::remove_files() {
    // Set before the files go, so a save asked for later, such as during the exit, does not bring
    // them back.
    savingDisabled_ = true;
    inventory_.disableSaving();
    for (const char* name : {"dovevedid", "dovevedidcopy", "settings", "settingscopy"}) {
        eng::remove(documents_ / (std::string(name) + ".json"));
    }
    if (eng::Engine::exists()) eng::Engine::current().requestExit();
}

}  // namespace ql
