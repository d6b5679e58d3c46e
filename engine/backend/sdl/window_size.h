#pragma once
// The size a desktop window opens at, and the player's own size kept for the next start.
#include <filesystem>
#include <optional>

namespace eng {

struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The file of the documents folder that keeps the window's size.
inline constexpr const char* kWindowSizeFile = "window.json";

// The content's 768 : 1136 as tall as nine tenths of the display's usable height, narrowed to
// nine tenths of its usable width where that is less; 432 x 640 when the display is unknown.
WindowSize fittedWindowSize(int usableWidth, int usableHeight);

// The size kept in `file`, when it reads and fits the usable area (each side from 160 to the
// usable side); nothing otherwise. A damaged or unfitting file is logged and left alone.
std::optional<WindowSize> keptWindowSize(const std::filesystem::path& file, int usableWidth,
                                         int usableHeight);

// Writes the size into `file` (whole or not at all); false, logged, when it cannot.
bool keepWindowSize(const std::filesystem::path& file, WindowSize size);

}  // namespace eng
