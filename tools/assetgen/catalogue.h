#pragma once
// The descriptor data of the game (sheet descriptors and loose-image lists) as the
// generator reads, checks and writes it.
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

struct Frame {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    bool trimmed = false;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
};

struct LooseImage {
    std::string name;
    std::string path;  // relative to the resource folder
    int width = 0, height = 0;
};

struct Descriptor {
    std::string dotted;          // "res.common.food"
    std::filesystem::path file;  // the data file it was read from
    bool isList = false;
    // sheet form
    int sheetWidth = 0, sheetHeight = 0;
    std::vector<Frame> frames;  // in frame-record order
    // list form
    std::vector<LooseImage> images;

    // "res/common/food.png"
    std::string picturePath() const;
};

// Reads every ".json" below `root` (the folder that stands for "res") as a descriptor.
// Throws std::runtime_error naming the file on a malformed or inconsistent descriptor.
std::vector<Descriptor> loadCatalogue(const std::filesystem::path& root);
// `validate` false reads a descriptor whose frames are not laid out yet (the pack step).
Descriptor loadDescriptor(const std::filesystem::path& file, const std::string& dotted,
                          bool validate = true);
std::string dottedName(const std::filesystem::path& root, const std::filesystem::path& file);

// Writes the descriptor in the game's format, one frame or image per line.
void writeDescriptor(const Descriptor& d, const std::filesystem::path& file);

}  // namespace assetgen
