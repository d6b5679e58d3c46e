#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace eng {

// A PNG picture read one row after another in ARGB8888, top first, so that the parts of a large
// sheet can be cut from it without its whole ever being held. Reads 8-bit RGBA pictures that are
// not interlaced (what the game's sheets are); any other kind is left to the whole-picture loader,
// which this gives the same pixels as.
class PngRows {
public:
    explicit PngRows(const std::string& path);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Whether the file is such a picture, its header read.
    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The next row, width() pixels; null past the last row or when the file turns out damaged
    // (error() says why; no later row is read).
    const uint32_t* next();
    // Passes over the next row without giving its pixels (a row no part needs: the rows before it
    // must still be read); false where next() would give null.
    bool skip();
    const std::string& error() const { return error_; }

private:
    bool open(const std::string& path);
    bool readRow();

    std::FILE* file_ = nullptr;
    void* png_ = nullptr;   // png_structp
    void* info_ = nullptr;  // png_infop
    bool ok_ = false;
    int width_ = 0, height_ = 0;
    int row_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> pixels_;
    std::string error_;
};

}  // namespace eng
