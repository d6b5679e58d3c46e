#pragma once
// The scripted tap that takes a fresh headless game past its first-start intro.

#include <filesystem>
#include <fstream>
#include <string>

namespace playtest {

// A fresh game plays the first-start intro until a tap; the intro is up about 3.1 s in, and its
// tap leaves for the main scene a second later. `more` follows in the same script.
inline std::filesystem::path introTapScript(const std::filesystem::path& dir,
                                            const std::string& more = "") {
    auto file = dir / "intro_tap.txt";
    std::ofstream(file) << "3500 touch began 384 568\n3550 touch ended 384 568\n" << more;
    return file;
}

}  // namespace playtest
