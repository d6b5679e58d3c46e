#pragma once
// Short generated sounds, written as 16-bit mono PCM WAV (RIFF). The mixer detects
// the format by content, so the files keep the names the game asks for (".mp3").
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 22050;

// A short effect whose pitch and length follow from its id.
std::vector<int16_t> effectSound(const std::string& id);
// The drum's loop: one bar of four beats.
std::vector<int16_t> drumLoop();
// The music theme: a few bars of a soft arpeggio that loops cleanly.
std::vector<int16_t> themeMusic();

void writeWav(const std::vector<int16_t>& samples, const std::filesystem::path& file);

}  // namespace assetgen
