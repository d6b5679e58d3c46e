/*
 * Decides when two pop-ups are queued and keeps their pacing in the settings. The rating pop-up
 * depends only on its saved state, while the promo pop-up first merges the build's links into the
 * stored list and picks one from there. Both put a callback on the window queue, and the window
 * opens when that callback runs.
 */
#include "game/specifical/social.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/gdpr/network_check.h"
#include "game/globdata.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

namespace ql {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<std::string> httpsLinksOnly(const std::vector<std::string>& list) {
    std::vector<std::string> out;
    for (const auto& url : list) {
        const bool https = startsWith(url, "https://") && url.size() > 8 &&
                           url.find_first_of(" \t\r\n\"<>\\") == std::string::npos;
        if (!https) {
            eng::log("promo: the link \"" + eng::printable(url) + "\" is not an https address");
            continue;
        }
        // A repeated link is dropped without a log line and keeps its first position.
        if (std::find(out.begin(), out.end(), url) == out.end()) out.push_back(url);
    }
    return out;
}

social::social(const std::vector<std::string>& promoLinks)
    : inst_data_(httpsLinksOnly(promoLinks)) {}

bool social::trainComplete() {
    const eng::Json* t = eng::getObject(gameSettings(), "training");
    return t && eng::getBool(*t, "trainComplete").value_or(false);
}

void social::rate_show() {
    const std::int64_t t = deviceSeconds();
    eng::Json& s = gameSettings();
    eng::Json& st = s["rateus_state"];
    if (!st.is_object() || !st["count"].is_number() || !st["time"].is_number()) {
        if (!st.is_null()) eng::log("rate: the saved pacing is damaged; it starts anew");
        // A fresh state takes the present time, so t - time is 0 below and the first call queues
        // nothing.
        st = {{"count", kRateShows}, {"time", t}};
    }
    const double count = st["count"].get<double>();
    const double time = st["time"].get<double>();
    const bool complete = eng::getBool(st, "complete").value_or(false);
    if (count > 0 && static_cast<double>(t) - time > kGapSeconds && !complete) {
        // A show is spent when it is queued, not when the window opens. The count runs 3, 2, 1, 0,
        // and at 0 the test above stops further shows.
        st["time"] = t;
        st["count"] = count - 1;
        if (auto* queue = reach(R().watchdog))
            queue->appendEnd({"rate", [] {
                                  if (auto* windows = reach(R().controlwidget))
                                      windows->open("rate");
                              }});
    }
}

std::optional<eng::Json> social::state_show_inst() {
    eng::Json& s = gameSettings();
    eng::Json& inst = s["instagram"];
    if (!inst.is_object()) inst = eng::Json::object();
    eng::Json& data = inst["data"];
    if (!data.is_array()) data = eng::Json::array();
    // Missing links are inserted at their place in the build's list: with [B] stored and [A, B]
    // built in, A goes to index 0. Existing records stay, so their "flag" survives an update.
    for (size_t j = 0; j < inst_data_.size(); ++j) {
        const std::string& url = inst_data_[j];
        const bool stored = std::any_of(data.begin(), data.end(), [&](const eng::Json& r) {
            return r.is_object() && eng::getString(r, "url").value_or("") == url;
        });
        if (!stored)
            data.insert(data.begin() + static_cast<long>(std::min(j, data.size())),
                        eng::Json{{"url", url}});
    }
    auto* server = reach(R().nw);
    // The merge above is done even when the server does not answer; only the offer depends on it.
    if (!(server && server->isReachable())) return std::nullopt;
    for (const auto& r : data) {
        if (!r.is_object() || eng::getBool(r, "flag").value_or(false)) continue;
        const std::string url = eng::getString(r, "url").value_or("");
        // Records left from an older list stay stored but fail this test, so the search goes on to
        // the next one.
        if (allowedLink(url)) return r;
    }
    return std::nullopt;
}

bool social::allowedLink(const std::string& url) const {
    return startsWith(url, "https://") &&
           std::find(inst_data_.begin(), inst_data_.end(), url) != inst_data_.end();
}

void social::markOpened(const std::string& url) {
    eng::Json& inst = gameSettings()["instagram"];
    if (!inst.is_object() || !inst["data"].is_array()) return;
    for (auto& r : inst["data"])
        if (r.is_object() && eng::getString(r, "url").value_or("") == url) r["flag"] = true;
}

void social::inst_show() {
    // Called before the conditions are tested, so the stored list is brought up to date even when
    // no pop-up is due.
    const auto link = state_show_inst();
    eng::Json& s = gameSettings();
    const double starts = eng::getNumber(s, "start_count").value_or(0);
    if (!(starts > 2) || !trainComplete() || !link) return;
    const std::int64_t t = deviceSeconds();
    eng::Json& inst = s["instagram"];
    if (inst["state"].is_object() && inst["state"]["time"].is_number()) {
        if (static_cast<double>(t) - inst["state"]["time"].get<double>() < kGapSeconds) return;
    } else {
        // With no usable state there is nothing to wait for, and the first offer is queued at
        // once.
        inst["state"] = {{"count", 1}, {"time", t}};
    }
    auto* queue = reach(R().watchdog);
    // An expired time is renewed only when the queued callback runs, so until then the gap test
    // would pass again; this check prevents a second entry.
    if (!queue || queue->checkWgtToList("instagram")) return;
    queue->appendEnd({"instagram", [this, t, url = eng::getString(*link, "url").value_or("")] {
                          // The callback runs later, so it looks the state up again instead of
                          // holding a reference into the settings.
                          eng::Json& st = gameSettings()["instagram"]["state"];
                          if (!st.is_object()) st = {{"count", 0}, {"time", t}};
                          st["count"] = eng::getNumber(st, "count").value_or(0) + 1;
                          // The time is that of queuing, so a long wait in the queue counts
                          // towards the next gap.
                          st["time"] = t;
                          // The record as stored now (it may have been opened meanwhile).
                          eng::Json offer = {{"url", url}};
                          if (auto* windows = reach(R().controlwidget))
                              windows->open("instagram", {{"link", offer}});
                      }});
}

}  // namespace ql
