#pragma once
#include <string>
#include <string_view>

#include "engine/io/json.h"

namespace eng {

class Paths;

// The small record the desktop stand-ins keep in the documents folder ("device.json"): the vendor
// id, the local social profile, the local leaderboard and the notification schedule. Read on first
// use, written atomically at every change. A damaged file is kept as "device.bad.json" and the
// record starts empty.
class LocalStore {
public:
    explicit LocalStore(Paths& paths, std::string fileName = "device.json");
    // The value under `key`, null when absent.
    Json get(std::string_view key);
    // Sets `key` and writes the file; false (logged) when it cannot be written.
    bool set(std::string_view key, Json value);
    const std::string& fileName() const { return name_; }

private:
    void load();
    Paths& paths_;
    std::string name_;
    Json data_ = Json::object();
    bool loaded_ = false;
};

}  // namespace eng
