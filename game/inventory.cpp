/*
 * Keeps a JSON store of keyed entries in memory and moves it to and from one file in the documents
 * folder. setup comes first, because it replaces whatever the store holds: a legacy file takes the
 * place of the current one, then the result is loaded. Setters change memory alone. A save either
 * goes through the partner's commit or encodes the whole store and writes the file here, which
 * blocked_ forbids.
 */
#include "game/inventory.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/config.h"
#include "game/controlfiles.h"
#include "game/globdata.h"

namespace fs = std::filesystem;

namespace ql {

inventory::inventory(fs::path documents, std::string salt)
    : documents_(std::move(documents)), salt_(std::move(salt)) {}

std::shared_ptr<inventory> inventory::open() {
    return std::make_shared<inventory>(saveFolder(), config().digestSalt);
}

const eng::Json* inventory::getItemValue(std::string_view key) const {
    auto it = store_.find(key);
    // An entry that is not an object, or has no value, counts as missing, so an oddly shaped
    // loaded file yields null here.
    if (it == store_.end() || !it->is_object()) return nullptr;
    auto v = it->find("value");
    if (v == it->end() || v->is_null()) return nullptr;
    return &*v;
}

void inventory::setItemValue(const std::string& key, eng::Json value) {
    // Null means removal: setting candys to 0 leaves an entry that reads back as 0, while setting
    // it to null makes getItemValue return null.
    if (value.is_null()) {
        store_.erase(key);
        return;
    }
    store_[key] = eng::Json{{"value", std::move(value)}};
}

std::string inventory::encode() const {
    // Invalid UTF-8 in a string becomes the replacement character; with the default handler dump
    // would throw and nothing would be saved.
    std::string json = store_.dump(-1, ' ', false, eng::Json::error_handler_t::replace);
    if (store_.empty()) return json;
    return withDigest(json, salt_);
}

bool inventory::saveItems() {
    if (savingDisabled_) return false;
    // partner_ is a raw pointer, so the weak pointer is checked before it is used; once that has
    // expired, the store writes its own file below.
    if (partner_ && !partnerAlive_.expired()) return partner_->save();
    if (blocked_) {
        lastSaveFailed_ = true;
        return false;
    }
    const std::string text = encode();
    // The reader's limit bounds the writer: a text the next start would refuse replaces nothing.
    if (text.size() > kMostSaveBytes) {
        eng::log(std::string("inventory: the save is refused: ") + filename + " would be " +
                 std::to_string(text.size()) + " bytes, more than the game reads back");
        lastSaveFailed_ = true;
        return false;
    }
    // A save of the running game may still be on its way to disk; it must not land after this one.
    eng::AsyncWriter::shared().waitIdle();
    lastSaveFailed_ = !eng::writeFileAtomic(documents_ / filename, text);
    if (lastSaveFailed_) {
        eng::log(std::string("inventory: could not save ") + filename +
                 "; the store stays in memory");
        return false;
    }
    return true;
}

void inventory::block(const std::string& why) {
    // The first reason wins and is the one logged; nothing in the class clears blocked_ again.
    if (blocked_) return;
    blocked_ = true;
    eng::log(std::string("inventory: ") + why + "; nothing is saved this run");
}

// The legacy text is moved without a digest check, because setup reads the target right afterwards
// and checks it there. The failure paths leave the legacy file in place, so the next setup can try
// again.
void inventory::moveLegacyFile() {
    const fs::path legacy = documents_ / legacyFilename;
    if (blocked_ || !eng::exists(legacy)) return;
    // Held to the limit of the file it becomes, which the game must read back.
    eng::FileRead read = eng::readFile(legacy, kMostSaveBytes);
    if (!read.ok()) {
        eng::log(std::string("inventory: cannot read ") + legacyFilename + " (" +
                 (read.status == eng::FileRead::Missing ? std::string("gone") : read.error) +
                 "); left in place");
        return;
    }
    const std::string* text = &read.text;
    // The file it replaces is kept aside first, and the old file goes only once its text is
    // safely in the new one.
    const fs::path target = documents_ / filename;
    if (eng::exists(target)) {
        auto aside = keepAside(target, "replaced");
        if (!aside) {
            eng::log(std::string("inventory: ") + legacyFilename + " left in place, since " +
                     filename + " could not be kept aside");
            return;
        }
        eng::log(std::string("inventory: ") + filename + " is replaced by " + legacyFilename +
                 "; its text was kept as " + aside->filename().string());
    }
    if (!eng::writeFileAtomic(target, *text)) {
        eng::log(std::string("inventory: cannot move ") + legacyFilename + " to " + filename +
                 "; left in place");
        return;
    }
    eng::remove(legacy);
}

void inventory::keepDamaged(const std::string& problem) {
    eng::log(std::string("inventory: ") + filename + " is bad (" + problem + "); starting afresh");
    if (blocked_) return;  // nothing is written this run, so the file can stay where it is
    if (auto aside = keepAside(documents_ / filename, "bad")) {
        eng::log("inventory: the bad text was kept as " + aside->filename().string());
    } else {
        // Without a copy aside, the next save would write over the only remaining text, so saving
        // is blocked instead.
        block(std::string("the bad ") + filename + " could not be kept aside");
    }
}

void inventory::setup() {
    moveLegacyFile();
    // Emptied before the read, so each early return below leaves an empty store, not entries from
    // an earlier call.
    store_ = eng::Json::object();
    eng::FileRead file = eng::readFile(documents_ / filename, kMostSaveBytes);
    switch (file.status) {
        case eng::FileRead::Missing:
            return;
        case eng::FileRead::Unreadable:
            block(std::string(filename) + " cannot be read (" + file.error +
                  "); it is left as it is");
            return;
        case eng::FileRead::TooLarge:
            keepDamaged("too large: " + file.error);
            return;
        case eng::FileRead::Ok:
            break;
    }
    auto read = readDigestedJson(file.text, salt_, filename);
    if (!read.value) {
        // An empty file has no text to keep, so the store starts empty without a copy.
        if (!file.text.empty()) keepDamaged(read.problem);
        if (read.digestMismatch && eng::Engine::exists()) {
            // Nothing waits for the answer.
            eng::Engine::current().device().showAlert("Error", "File error.", {"Ok"}, nullptr);
        }
        return;
    }
    store_ = std::move(*read.value);
}

// The egg_1a entry marks a finished first run: a store with candys at 5 but no egg_1a counts as
// new, and candys goes back to 0. True does not tell whether gd.save() succeeded.
bool giveStartingInventory(inventory& inv, globdata& gd) {
    if (inv.getItemValue("egg_1a")) return false;
    inv.setItemValue("candys", 0);
    inv.setItemValue("rubies", 0);
    inv.setItemValue("skipads", 0);
    inv.setItemValue("boost_berry", 0);
    inv.setItemValue("free_pip", 0);
    inv.setItemValue("skip_time", 0);
    inv.setItemValue("boost_hat", 0);
    inv.setItemValue("boost_seeker", 0);
    inv.setItemValue("bonus_sun", {{"active", false}});
    inv.setItemValue("bottle_sun", {{"level", 1}, {"sun", 0}});
    inv.setItemValue("egg_1a", true);
    // One commit carries both.
    gd.save();
    return true;
}

}  // namespace ql
