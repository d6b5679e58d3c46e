#pragma once
// A sound card for the tests: it records what the engine's audio asks of it, one line a call
// ("play 3 /…/res/sounds/tap.mp3 loops=0", "stop 3", "pause 3", "resume 3", "volume 10 0.9",
// "unload /…/res/sounds/tap.mp3"). The engine keeps no such record itself. Attaches to the
// audio when made and detaches when destroyed, so make it after the engine and let it go first.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace testsupport {

class AudioRecorder : public eng::AudioOutput {
public:
    explicit AudioRecorder(eng::Audio& audio) : audio_(audio) { audio_.setOutput(this); }
    ~AudioRecorder() override { audio_.setOutput(nullptr); }
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    void unload(eng::Sound& s) override { calls.push_back("unload " + s.path); }
    void play(int channel, const eng::Sound& s, int loops) override {
        calls.push_back("play " + std::to_string(channel) + " " + s.path +
                        " loops=" + std::to_string(loops));
    }
    void stop(int channel) override { calls.push_back("stop " + std::to_string(channel)); }
    void pause(int channel) override { calls.push_back("pause " + std::to_string(channel)); }
    void resume(int channel) override { calls.push_back("resume " + std::to_string(channel)); }
    void setVolume(int channel, double v) override {
        std::ostringstream line;
        line << "volume " << channel << " " << v;
        calls.push_back(line.str());
    }

    int count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(
            calls.begin(), calls.end(), [&](const auto& c) { return c.rfind(prefix, 0) == 0; }));
    }
    bool has(const std::string& line) const {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    void clear() { calls.clear(); }
    // The sounds played, by the file name's stem (the catalogue's id), in order.
    std::vector<std::string> soundIds() const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            if (c.rfind("play ", 0) != 0) continue;
            const auto from = c.rfind('/') + 1;
            out.push_back(c.substr(from, c.find('.', from) - from));
        }
        return out;
    }

    std::vector<std::string> calls;

private:
    eng::Audio& audio_;
};

}  // namespace testsupport
