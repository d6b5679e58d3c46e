/*
 * Turns the player's reminder setting into scheduled notifications. `settings` does the work: it
 * cancels what was scheduled, then schedules the whole table again if `notification` is on. The
 * other paths, which are the player's switch, a push token and the wait after a daily reward,
 * adjust the saved flags where needed and then call it. `notificationOn` in the settings records
 * that reminders are scheduled, so a later run knows to cancel them.
 */
#include "game/pushcontrol.h"

#include <ctime>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "engine/services/device.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/reach.h"
#include "game/watchdog.h"

namespace ql {

using nlohmann::json;

// The delays are 24, 2, 36 and 3 hours in the order written. Each entry needs an "en" text,
// because `settings` falls back to it without a further check.
const std::map<std::string, localReminder>& pushcontrol::localReminders() {
    static const std::map<std::string, localReminder> table{
        {"reward",
         {false,
          86400,
          {{"ru", "Заходи за ежедневной наградой!"},
           {"en", "Check in to collect your daily reward!"},
           {"de", "Schau vorbei und hol dir deine tägliche Belohnung!"},
           {"es", "¡Entra a recoger tu recompensa diaria!"},
           {"it", "Passa a ritirare la tua ricompensa giornaliera!"},
           {"fr", "Passe récupérer ta récompense quotidienne !"},
           {"tr", "Günlük ödülünü almak için uğra!"},
           {"nl", "Kom langs en haal je dagelijkse beloning op!"},
           {"pt", "Entre para pegar sua recompensa diária!"},
           {"sv", "Titta in och hämta din dagliga belöning!"},
           {"ja", "デイリー報酬を受け取りに来てね！"}}}},
        {"seeds",
         {true,
          7200,
          {{"ru", "Новые семена!"},
           {"en", "New seeds!"},
           {"de", "Neue Samen!"},
           {"es", "¡Semillas nuevas!"},
           {"it", "Nuovi semi!"},
           {"fr", "De nouvelles graines !"},
           {"tr", "Yeni tohumlar!"},
           {"nl", "Nieuwe zaadjes!"},
           {"pt", "Novas sementes!"},
           {"sv", "Nya frön!"},
           {"ja", "新しい種が届いたよ！"}}}},
        {"drearily",
         {true,
          129600,
          {{"ru", "Дравелкины скучают по тебе!"},
           {"en", "Your Dravelkins miss you!"},
           {"de", "Deine Dravelkins vermissen dich!"},
           {"es", "¡Tus Dravelkins te echan de menos!"},
           {"it", "I tuoi Dravelkins sentono la tua mancanza!"},
           {"fr", "Tes Dravelkins s'ennuient de toi !"},
           {"tr", "Dravelkin'lerin seni özledi!"},
           {"nl", "Je Dravelkins missen je!"},
           {"pt", "Seus Dravelkins estão com saudade de você!"},
           {"sv", "Dina Dravelkins saknar dig!"},
           {"ja", "ドラベルキンたちがさみしがっているよ！"}}}},
        {"hunger",
         {true,
          10800,
          {{"ru", "Дравелкины проголодались: дай им поесть!"},
           {"en", "The Dravelkins are hungry: give them something to eat!"},
           {"de", "Die Dravelkins haben Hunger: Gib ihnen etwas zu essen!"},
           {"es", "Los Dravelkins tienen hambre: ¡dales algo de comer!"},
           {"it", "I Dravelkins hanno fame: dai loro qualcosa da mangiare!"},
           {"fr", "Les Dravelkins ont faim : donne-leur à manger !"},
           {"tr", "Dravelkin'ler acıktı: onlara yiyecek bir şey ver!"},
           {"nl", "De Dravelkins hebben honger: geef ze iets te eten!"},
           {"pt", "Os Dravelkins estão com fome: dê algo para eles comerem!"},
           {"sv", "Dravelkins är hungriga: ge dem något att äta!"},
           {"ja", "ドラベルキンたちはおなかがすいたよ。ごはんをあげてね！"}}}},
    };
    return table;
}

// ---- neighbours

eng::NotificationService* pushcontrol::service() const {
    // Null without a device; the callers then leave the reminders alone.
    if (R().device) return &R().device->notifications();
    return nullptr;
}

bool pushcontrol::chosen() const {
    return eng::getBool(gameSettings(), "notificationChosen").value_or(false);
}

// ---- operations

void pushcontrol::load() {
    auto* s = service();
    if (!s) return;
    std::weak_ptr<pushcontrol> self = weak_from_this();
    // `owned` tells an object that has since died from one that never had a shared_ptr: both give
    // an expired pointer, but only the first must be skipped. An object without a shared_ptr has
    // to outlive this listener.
    s->setListener([this, self, owned = !self.expired()](const eng::NotificationEvent& e) {
        if (owned && self.expired()) return;
        onNotification(e);
    });
}

void pushcontrol::settings() {
    auto* s = service();
    if (!s) {
        eng::log("pushcontrol: no notification facility, reminders stay off");
        return;
    }
    if (!facilityLoaded) {
        // Set before registering, so further calls in this run, including the one a push token
        // causes, do not register again.
        facilityLoaded = true;
        s->registerForPush();
    }
    json& st = gameSettings();
    const bool on = eng::getBool(st, "notification").value_or(false);
    if (eng::getBool(st, "notificationOn").value_or(false)) {
        // Scheduled reminders with the choice now off: the player switched them off, whoever
        // asked for this call, and a later push token must not switch them on again.
        if (!on) st["notificationChosen"] = true;
        // Cancelling comes before scheduling, otherwise each call would add another set of
        // reminders to the old one.
        s->cancelAll();
        st.erase("notificationOn");
    }
    if (!on) return;
    const std::string lang = eng::getString(st, "lang").value_or("en");
    for (const auto& [key, r] : localReminders()) {
        auto text = r.text.find(lang);
        if (text == r.text.end()) text = r.text.find("en");
        // `delaySeconds` is read only for entries with quiet hours; the others take the 24 hours
        // that `timeReward` counts itself.
        const eng::DateTime at = r.quietHours ? timeDrearily(r.delaySeconds) : timeReward();
        s->schedule(at, text->second);
    }
    st["notificationOn"] = true;
}

void pushcontrol::choose(bool on) {
    // Both flags are written before `settings` runs, since it reads `notification` to decide
    // whether to schedule.
    json& st = gameSettings();
    st["notification"] = on;
    st["notificationChosen"] = true;
    settings();
}

void pushcontrol::show_alert_after_daylireward() {
    const json& st = gameSettings();
    // A player who switched reminders off keeps them off.
    if (eng::getBool(st, "notification").value_or(false) || chosen()) return;
    if (wait_) return;  // one wait at a time
    std::weak_ptr<pushcontrol> self = weak_from_this();
    // The timer is tied to this object when a shared_ptr owns it; otherwise the object must
    // outlive the wait.
    wait_ = self.expired() ? timer_add(kQueueWaitMs, [this] { waitForQueue(); })
                           : timer_add(self, kQueueWaitMs, [this] { waitForQueue(); });
}

void pushcontrol::waitForQueue() {
    // Cleared first, so that once the wait is over a later daily reward can start a new one.
    wait_ = nullptr;
    if (!windowQueueEmpty()) {
        std::weak_ptr<pushcontrol> self = weak_from_this();
        wait_ = self.expired() ? timer_add(kQueueWaitMs, [this] { waitForQueue(); })
                               : timer_add(self, kQueueWaitMs, [this] { waitForQueue(); });
        return;
    }
    // Elsewhere `notification` is still off here, so `settings` registers for push and returns
    // without scheduling; `onNotification` continues from there.
    if (R().os == "android") gameSettings()["notification"] = true;
    settings();
}

void pushcontrol::onNotification(const eng::NotificationEvent& e) {
    if (e.type != eng::NotificationEvent::RemoteRegistration || e.token.empty()) return;
    // Only the first token of a run counts, so a repeated registration does not restart the
    // reminders' delays.
    if (firstInitNotofication) return;
    firstInitNotofication = true;
    // The token switches reminders on only for a player who never chose.
    if (chosen()) {
        eng::log("pushcontrol: push registered; reminders stay as the player chose");
        return;
    }
    gameSettings()["notification"] = true;
    settings();
}

// ---- times

eng::DateTime pushcontrol::timeReward() const {
    return eng::DateTime::utc(deviceSeconds() + 86400);
}

eng::DateTime pushcontrol::timeDrearily(std::int64_t t) const {
    // The delay is added before the shift. Hunger counted from 17:30 gives 20:30 and moves to
    // 08:00 the next morning; counted from 12:00 it stays at 15:00.
    return eng::DateTime::utc(shiftQuietHours(deviceSeconds() + t));
}

std::int64_t pushcontrol::shiftQuietHours(std::int64_t moment) {
    // The local time of day, not a count of seconds: a daylight-saving change in between would
    // move a shifted reminder an hour off 08:00.
    const std::time_t t = static_cast<std::time_t>(moment);
    std::tm local{};
    if (!localtime_r(&t, &local)) return moment;
    // The start is inside the quiet hours and the end is outside: 20:00 exactly is moved, 08:00
    // exactly is kept.
    if (local.tm_hour >= kQuietTo && local.tm_hour < kQuietFrom) return moment;
    // An evening moment goes to the next morning, one after midnight to the same day's: 21:30 and
    // the following 03:15 both become the same 08:00. A day past the end of the month is fine, as
    // `mktime` carries it over.
    if (local.tm_hour >= kQuietFrom) local.tm_mday += 1;
    local.tm_hour = kQuietTo;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;  // whatever holds on that morning
    const std::time_t shifted = std::mktime(&local);
    // If the conversion fails, the reminder keeps its unshifted moment instead of being lost.
    return shifted == static_cast<std::time_t>(-1) ? moment : static_cast<std::int64_t>(shifted);
}

}  // namespace ql
