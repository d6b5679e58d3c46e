#pragma once
// Simple particle emitters for every emitter file the game loads, with their textures.
#include <filesystem>
#include <functional>
#include <vector>

namespace assetgen {

// Adds one job per file to `jobs`; each writes under `out` (the resource folder).
void particleJobs(const std::filesystem::path& out, std::vector<std::function<void()>>& jobs);

}  // namespace assetgen
