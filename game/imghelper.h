#pragma once
// The image helper `ih`: sheet descriptors and loose-image lists loaded into ordered
// sheet lists, pictures made by frame name, and clone pools of one picture.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/display/object.h"
#include "engine/display/sheet.h"
#include "engine/io/json.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_level.h"
#include "game/imghelper_panels.h"
#include "game/imghelper_text.h"

namespace ql {

// Heterogeneous lookup so a std::string_view finds a std::string key without a copy.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

// A sprite-sheet descriptor: frame rectangles in base-picture pixels and the map from
// frame name to its 1-based position.
class SheetInfo {
public:
    struct Sheet {
        std::vector<eng::SheetFrame> frames;
        double sheetContentWidth = 0;
        double sheetContentHeight = 0;
    };

    // Null, with a log line naming `what`, when the record is not a consistent descriptor.
    static std::shared_ptr<const SheetInfo> fromJson(const eng::Json& j, std::string_view what);

    const Sheet& getSheet() const { return sheet_; }
    std::optional<int> getFrameIndex(std::string_view name) const;
    const NameMap<int>& frameIndex() const { return frameIndex_; }

private:
    Sheet sheet_;
    NameMap<int> frameIndex_;
};

// A loose-image list: each picture a file of its own, drawn at its listed size.
struct LooseImage {
    std::string path;
    double w = 0, h = 0;
};
struct ImageList {
    NameMap<LooseImage> images;
    // Null, with a log line naming `what`, when `images` is not a map of [path, w, h].
    static std::shared_ptr<const ImageList> fromJson(const eng::Json& j, std::string_view what);
};

// What a descriptor file holds: exactly one of the two forms, or neither when it
// could not be read.
struct Descriptor {
    std::shared_ptr<const SheetInfo> sheet_info;
    std::shared_ptr<const ImageList> imageList;
    bool loaded() const { return sheet_info || imageList; }
};

// Loads descriptors by dotted name ("res.common.food" is "res/common/food.json" in
// the resource folder) and keeps one copy per name until it is forgotten.
class DescriptorCache {
public:
    Descriptor load(const std::string& dotted);
    void forget(const std::string& dotted) { cache_.erase(dotted); }
    bool holds(const std::string& dotted) const { return cache_.count(dotted) != 0; }
    // Reads a descriptor file without caching; logs and gives an empty one on failure.
    static Descriptor read(const std::filesystem::path& file, std::string_view what);

private:
    NameMap<Descriptor> cache_;
};

// One entry of a sheet list: a loose-image entry (`images` set) or a sheet entry.
struct SheetEntry {
    std::shared_ptr<const ImageList> images;
    std::shared_ptr<eng::ImageSheet> sheet;
    std::shared_ptr<const SheetInfo> sheet_info;
    // Fields of the list's holder; the lookup ignores them.
    std::string kind;
    int count = 0;
};
using sheetList = std::vector<SheetEntry>;

// An element of `collectSheets`: a plain name in the folder, or a full dotted
// descriptor name with an optional picture path.
struct SheetSource {
    std::string name;
    std::string atlas;
    std::optional<std::string> image;
    SheetSource(std::string plainName) : name(std::move(plainName)) {}
    SheetSource(const char* plainName) : name(plainName) {}
    static SheetSource record(std::string atlasName,
                              std::optional<std::string> picture = std::nullopt) {
        SheetSource s{std::string()};
        s.atlas = std::move(atlasName);
        s.image = std::move(picture);
        return s;
    }
};

struct FrameData {
    std::string path;  // loose picture: its file; sheet frame: the frame name
    double w = 0, h = 0;
};

struct NewImgParams {
    std::string path;  // required
    double w = 1, h = 1, x = 0, y = 0;
    std::shared_ptr<eng::ImageSheet> sheet;
    std::shared_ptr<const SheetInfo> sheet_info;
    eng::Group* group = nullptr;
    std::optional<std::filesystem::path> baseDir;  // absent: the helper's current baseDir
};

class ImgHelper;

// A template picture with a first-in, first-out pool of hidden copies.
class Clonable : public std::enable_shared_from_this<Clonable> {
public:
    std::shared_ptr<eng::Image> clone(eng::Group* group);
    void dispose();

    // The template, while it exists.
    std::shared_ptr<eng::Image> img() const { return img_.lock(); }
    size_t freeCount() const { return freepool_.size(); }

private:
    friend class ImgHelper;
    struct Props {
        eng::PlainProps plain;
        eng::Color fill;
        eng::BlendMode blendMode = eng::BlendMode::Normal;
        eng::FillEffect fillEffect = eng::FillEffect::None;
        std::string filepath;
        std::shared_ptr<eng::ImageSheet> sheet;
        std::shared_ptr<const SheetInfo> sheet_info;
    };
    void adopt(const std::shared_ptr<eng::Image>& copy);
    void giveBack(const std::shared_ptr<eng::Image>& copy);

    ImgHelper* ih_ = nullptr;
    std::weak_ptr<eng::Image> img_;
    std::deque<std::shared_ptr<eng::Image>> freepool_;
    Props props_;
    bool disposed_ = false;
};

// Removes a display object; a pooled copy goes back to its pool (its `removeOverride`), so a
// plain obj->removeSelf() does the same. Null is ignored.
void removeSelf(const eng::ObjectPtr& obj);

// Placement, texts, panels and animations are further operations of the helper, kept in their own
// files.
class ImgHelper : public IhLayout, public IhText, public IhPanels, public IhAnim, public IhLevel {
public:
    ImgHelper();
    // Its hooks refer to the instance itself.
    ImgHelper(const ImgHelper&) = delete;
    ImgHelper& operator=(const ImgHelper&) = delete;

    // How `collectSheets` loads a descriptor; the registry routes it through
    // `atlas_add`, which records the name for the scene clean-up.
    std::function<Descriptor(const std::string& dotted)> atlas_add;
    // Where the "not found" line goes; the registry routes it through `pr`.
    std::function<void(const std::string&)> pr;
    // Where returned pool copies wait: the stage's top level.
    std::function<eng::Group*()> stage;

    // The folder from which pictures are read; the resource folder.
    std::filesystem::path baseDir;
    void setDefault();
    DescriptorCache& descriptors() { return descriptors_; }

    sheetList collectSheets(std::string_view path, std::vector<SheetSource>& list);
    sheetList collectSheets(std::string_view path, std::vector<SheetSource>&& list) {
        return collectSheets(path, list);
    }

    std::shared_ptr<eng::Image> findInSheets(std::string_view name, const sheetList& sheets,
                                             double x = 0, double y = 0,
                                             eng::Group* group = nullptr);
    std::optional<FrameData> findDataInSheets(std::string_view name, const sheetList& sheets);
    // Throws std::invalid_argument("No param path!") when `path` is empty.
    std::shared_ptr<eng::Image> newImg(const NewImgParams& params);

    std::shared_ptr<Clonable> makeClonable(const std::shared_ptr<eng::Image>& img);

    static std::filesystem::path resourceFolder();

private:
    void notFound(std::string_view name);
    DescriptorCache descriptors_;
};

}  // namespace ql
