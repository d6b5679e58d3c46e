#pragma once
// The playing time of a sound file, read from its headers without decoding it: RIFF/WAVE, Ogg
// (Vorbis and Opus), FLAC and MPEG audio (Xing/Info or VBRI header, else the frames counted).
// The format is told by content, not by the file name.
#include <string>

namespace eng {

// Milliseconds; 0 when the file is missing, damaged or of no format known here.
double soundLengthMs(const std::string& path);

}  // namespace eng
