#pragma once
// Until the engine log lands: one line to stderr.
#include <cstdio>
#include <string_view>

namespace eng::skel::detail {
inline void logLine(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}
}  // namespace eng::skel::detail
