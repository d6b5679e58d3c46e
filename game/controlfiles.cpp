#include "game/controlfiles.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/config.h"

namespace fs = std::filesystem;

namespace ql {

DigestedRead readDigestedJson(std::string_view text, std::string_view salt, std::string_view what) {
    DigestedRead out;
    std::string_view json = text;
    if (text.empty() || text.front() != '{') {
        const auto brace = text.find('{');
        if (brace == std::string_view::npos) {
            out.problem = "no JSON object in the text";
            return out;
        }
        const std::string_view stored = text.substr(0, brace);
        json = text.substr(brace);
        std::string salted;
        salted.reserve(salt.size() + json.size());
        salted.append(salt).append(json);
        if (stored != eng::md5Hex(salted)) {
            out.digestMismatch = true;
            out.problem = "the digest does not match";
            return out;
        }
    }
    auto value = eng::parseJson(json, what);
    if (!value) {
        out.problem = "the JSON does not decode";
        return out;
    }
    if (!value->is_object()) {
        out.problem = "the JSON is not an object";
        return out;
    }
    out.value = std::move(value);
    return out;
}

std::string withDigest(std::string_view json, std::string_view salt) {
    std::string salted;
    salted.reserve(salt.size() + json.size());
    salted.append(salt).append(json);
    std::string out = eng::md5Hex(salted);
    out.append(json);
    return out;
}

fs::path saveFolder() {
    if (!eng::Engine::exists()) return fs::path(".");
    auto& paths = eng::Engine::current().paths();
    if (auto dir = paths.folder(eng::Folder::Documents)) return *dir;
    return paths.documentsDir();
}

std::shared_ptr<controlfiles> controlfiles::open() {
    const fs::path folder = saveFolder();
    // Writes killed half-way leave hidden temporaries beside the save files; nothing else is
    // writing yet at start-up, so they can go.
    for (const auto& p : filecheck) {
        eng::removeStaleTemporaries(folder / (std::string(p.name) + ".json"));
        eng::removeStaleTemporaries(folder / (std::string(p.name) + "copy.json"));
    }
    return std::make_shared<controlfiles>(folder, config().digestSalt);
}

controlfiles::controlfiles(fs::path documents, std::string salt)
    : documents_(std::move(documents)), salt_(std::move(salt)) {
    backupfile = true;
    for (const auto& p : filecheck) {
        if (!isGood(backupPath(p), p)) backupfile = false;
    }
}

fs::path controlfiles::savePath(const Probe& p) const {
    return documents_ / (std::string(p.name) + ".json");
}

fs::path controlfiles::backupPath(const Probe& p) const {
    return documents_ / (std::string(p.name) + "copy.json");
}

bool controlfiles::isGood(const fs::path& file, const Probe& probe) const {
    auto text = eng::readText(file);
    if (!text) return false;
    const std::string name = file.filename().string();
    auto read = readDigestedJson(*text, salt_, name);
    if (!read.value) {
        eng::log("controlfiles: " + eng::printable(name) + " is bad: " + read.problem);
        return false;
    }
    auto it = read.value->find(probe.key);
    const bool typed = it != read.value->end() &&
                       (probe.type == ProbeType::Record ? it->is_object() : it->is_number());
    if (!typed) {
        eng::log("controlfiles: " + eng::printable(name) + " is bad: no " +
                 (probe.type == ProbeType::Record ? "record" : "number") + " under \"" + probe.key +
                 "\"");
    }
    return typed;
}

bool controlfiles::checkValid() const {
    bool good = true;
    for (const auto& p : filecheck) {
        if (!isGood(savePath(p), p)) good = false;
    }
    return good;
}

bool controlfiles::rewriteOriginal() const {
    bool ok = true;
    for (const auto& p : filecheck) {
        if (!eng::exists(backupPath(p))) continue;
        if (!eng::copy(backupPath(p), savePath(p))) ok = false;
    }
    return ok;
}

bool controlfiles::rewriteCopy() const {
    bool ok = true;
    for (const auto& p : filecheck) {
        if (!eng::exists(savePath(p))) continue;
        if (!eng::copy(savePath(p), backupPath(p))) ok = false;
    }
    return ok;
}

bool controlfiles::refresh() const {
    if (!checkValid()) {
        eng::log("controlfiles: a save file is bad; the backups are left as they were");
        return false;
    }
    return rewriteCopy();
}

bool controlfiles::restoreIfDamaged() const {
    if (!backupfile || checkValid()) return false;
    eng::log("controlfiles: a save file is missing or bad; restoring both from the backups");
    if (!rewriteOriginal()) eng::log("controlfiles: the restore from the backups was incomplete");
    return true;
}

}  // namespace ql
