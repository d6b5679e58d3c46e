/*
 * Keeps one JSON object in memory and mirrors it to a file in the documents folder. Both get and
 * set go through load first, which tries the disk once per object, so later outside edits to the
 * file are not seen. Each set rewrites the whole record.
 */
#include "engine/services/store.h"

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"

namespace eng {

LocalStore::LocalStore(Paths& paths, std::string fileName)
    : paths_(paths), name_(std::move(fileName)) {}

void LocalStore::load() {
    if (loaded_) return;
    // Set before the read, so a missing or unreadable file is not tried again.
    loaded_ = true;
    // Reading makes no folder: only a write does.
    auto path = joinPath(paths_.documentsDir(), name_);
    if (!path) return;
    auto text = readText(*path);
    if (!text) return;
    auto j = parseJson(*text, name_);
    if (j && j->is_object()) {
        data_ = std::move(*j);
        return;
    }
    auto dot = name_.rfind('.');
    std::string badName = (dot == std::string::npos ? name_ : name_.substr(0, dot)) + ".bad.json";
    log("WARNING: \"" + name_ + "\" is damaged; kept as \"" + badName + "\", starting afresh");
    if (auto bad = paths_.file(Folder::Documents, badName)) eng::copy(*path, *bad);
}

Json LocalStore::get(std::string_view key) {
    load();
    auto it = data_.find(key);
    return it == data_.end() ? Json() : *it;
}

bool LocalStore::set(std::string_view key, Json value) {
    load();
    // Memory changes first: after a failed write, get still returns the new value.
    data_[std::string(key)] = std::move(value);
    auto path = paths_.file(Folder::Documents, name_);
    if (!path) return false;
    return writeFileAtomic(*path, dumpJson(data_));
}

}  // namespace eng
