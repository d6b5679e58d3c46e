/*
 * Runs the background music and the queues of short effects on top of the audio engine. A queue
 * starts the entry at `position`, after its delay if it has one; the engine's end callback then
 * runs the entry's own callback, steps `position` on and starts the next. A stopped entry keeps
 * its position. Queues reach the manager through a weak token, so one that outlives it does
 * nothing. Music bypasses the queues: one remembered handle decides what counts as playing.
 */
#include "game/sfx.h"

#include "engine/core/log.h"
#include "game/globdata.h"
#include "game/ql.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {
bool musicOn() { return tk::settingBool("musicOn", true); }
bool soundOn() { return tk::settingBool("soundOn", true); }
}  // namespace

// ---- soundQueue

bool soundQueue::playQueue() {
    if (!owner() || !soundOn()) return false;
    stopped = false;
    // A running entry, a pending delay or a finished list all count as success, so calling again
    // cannot start an entry twice.
    if (play || wait_ || position < 1 || position > static_cast<int>(sounds.size())) return true;
    const Entry& e = sounds[static_cast<size_t>(position - 1)];
    if (e.delay && *e.delay > 0) {
        auto self = shared_from_this();
        wait_ = tk::timer_add(*e.delay, [self] {
            self->wait_.reset();
            self->start();
        });
    } else {
        start();
    }
    return true;
}

void soundQueue::start() {
    sfx* m = owner();
    // Everything is tested again because a delay may have passed since playQueue: the manager can
    // be gone or `position` changed by then.
    if (!m || stopped || position < 1 || position > static_cast<int>(sounds.size())) return;
    const std::string id = sounds[static_cast<size_t>(position - 1)].snd;
    auto it = m->snd.find(id);
    int ch = 0;
    if (it != m->snd.end() && it->second) {
        play = true;
        auto self = shared_from_this();  // the queue lives as long as its sound plays
        ch = m->audio_.play(it->second,
                            {.channel = 0, .loops = 0, .onComplete = [self](bool completed) {
                                 self->ended(completed);
                             }});
        if (ch > 0) {
            channel = ch;
            return;
        }
        play = false;
    }
    // Not in the catalogue, or no channel free: the entry is passed over and the queue goes on.
    eng::log("SFX: cannot play \"" + id + "\"");
    // With three entries and the first one unknown, `position` goes 1 to 2 and entry 2 is tried.
    // If none can play it reaches 4, past the size of 3, and playQueue ends the chain.
    ++position;
    playQueue();
}

void soundQueue::ended(bool completed) {
    SoundEvent ev{completed, channel.value_or(0)};
    channel.reset();
    play = false;
    if (position < 1 || position > static_cast<int>(sounds.size())) return;
    Entry& e = sounds[static_cast<size_t>(position - 1)];
    if (completed) {
        // The callback is copied before it runs, since it may change `sounds` and so destroy the
        // entry that holds it.
        auto cb = e.onComplete;
        if (cb) cb(ev);
        // Stepping on comes after the callback, which therefore still sees its own position. If
        // effects were switched off meanwhile, playQueue refuses and `position` waits at the next
        // entry.
        ++position;
        playQueue();
    } else {
        auto cb = e.onCancel;
        if (cb) cb(ev);
        stopped = true;
    }
}

bool soundQueue::stopQueue() {
    sfx* m = owner();
    if (!m || !soundOn()) return false;
    if (stopped) return false;
    stopped = true;
    play = false;
    // A delayed entry that has not begun never will.
    if (wait_) {
        // Neither callback of the waiting entry runs, because its sound never started.
        tk::timer_remove(wait_);
        wait_.reset();
    }
    if (channel) m->audio_.stop(*channel);  // ends the entry as stopped, with its onCancel
    channel.reset();
    return true;
}

// ---- sfx

sfx::sfx(eng::Audio& audio, const std::string& platform)
    : audio_(audio), suffix_(platform == "WinPhone" ? ".ogg" : ".mp3") {
    main_theme = audio_.loadSound("res/main_theme" + suffix_);
    drummer = audio_.loadSound("res/sounds/1.mp3");
    const std::vector<std::string> languages =
        hasRegistry() && R().GD ? R().GD->list_lang : std::vector<std::string>{"en"};
    for (const auto& lang : languages) {
        // The language gets a list even if no file loads; getCongrat treats an empty one like an
        // unknown language.
        auto& voices = congrat[lang];
        for (int k = 1; k <= 4; ++k) {
            if (auto v =
                    audio_.loadSound("res/congrat/c" + std::to_string(k) + "_" + lang + suffix_))
                voices.push_back(std::move(v));
        }
    }
}

eng::SoundPtr sfx::getCongrat(const std::string& lang) const {
    auto it = congrat.find(lang);
    if (it == congrat.end() || it->second.empty()) return nullptr;
    return it->second[static_cast<size_t>(tk::random(1, int(it->second.size())) - 1)];
}

void sfx::disposeSounds() {
    for (auto& [id, s] : snd) {
        eng::log("SFX: disposed " + id);
        audio_.disposeSound(s);
    }
    snd.clear();
}

void sfx::stopAllBut(int channel) {
    // Channels count from 1, so passing 0 stops all the active ones.
    for (int ch = 1; ch <= eng::Audio::kChannels; ++ch)
        if (ch != channel && audio_.isChannelActive(ch)) audio_.stop(ch);
}

bool sfx::play(const eng::SoundPtr& handle, const PlayOptions& o) {
    if (!musicOn()) return false;
    if (!handle) return false;
    // The new options are ignored here: asking for the current music again changes neither its
    // volume nor its loops.
    if (handle == current_) return true;
    // Channel 0 would mean every channel (and the master volume): only a given one is touched.
    if (o.channel > 0) {
        audio_.stop(o.channel);
        audio_.setVolume(o.volume, o.channel);
    }
    audio_.play(handle, {.channel = o.channel, .loops = o.loops});
    current_ = handle;
    return true;
}

bool sfx::state(const eng::SoundPtr& handle) const { return handle && handle == current_; }

void sfx::stop(int channel) {
    audio_.stop(channel);
    // Without this, playing the same handle again would return true and start nothing.
    current_.reset();
}

void sfx::loadSounds(const std::map<std::string, std::string>& list) {
    for (const auto& [id, path] : list) {
        if (snd.count(id)) continue;
        auto s = audio_.loadSound(path + suffix_);
        if (!s) continue;  // logged by the engine; a later call tries again
        snd[id] = s;
        tk::pr("SFX: loaded " + path);
    }
}

soundQueuePtr sfx::newQueue(std::vector<soundQueue::Entry> list, bool not_play) {
    auto q = std::make_shared<soundQueue>();
    q->owner_ = this;
    // The owner and its token must be in place before playQueue, which refuses to run without
    // them.
    q->alive_ = alive_;
    q->sounds = std::move(list);
    q->stopped = not_play;
    if (!not_play) q->playQueue();
    return q;
}

void sfx::destroy() {
    // Channels are silenced first so that none is still playing a sound when it is released.
    audio_.stop(0);
    disposeSounds();
    for (auto& [lang, voices] : congrat)
        for (auto& v : voices) audio_.disposeSound(v);
    congrat.clear();
    audio_.disposeSound(main_theme);
    audio_.disposeSound(drummer);
    main_theme.reset();
    drummer.reset();
    current_.reset();
}

std::map<std::string, std::string> sfx::catalogue() {
    static const char* ids[] = {
        "open",         "close",      "takepok",      "flypok",     "putall",    "putDress",
        "clickEgg_1",   "clickEgg_2", "clickEgg_3",   "clickEgg_4", "upTree",    "upPok",
        "flybobs",      "clickPok",   "openWgtBonus", "showChest",  "openChest", "boxpolerwd",
        "boxpolerwdin", "purchase",   "mblock_fin",   "mblock_hit"};
    std::map<std::string, std::string> out;
    // The suffix is left to loadSounds: "open" gives "res/sounds/open", loaded as
    // "res/sounds/open.mp3" where the suffix is ".mp3".
    for (const char* id : ids) out[id] = std::string("res/sounds/") + id;
    return out;
}

}  // namespace ql
