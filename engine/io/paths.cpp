/*
 * Decides where the game's folders lie and turns a folder kind plus a relative name into a full
 * path. Names are checked as text, without touching the disk; folders are created only when folder
 * or file asks for them. A temporary folder made here is remembered for later calls and removed
 * with the object, while one supplied by the caller is left in place.
 */
#include "engine/io/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace eng {

std::string printable(std::string_view s) { return escapedText(s, true); }

std::optional<fs::path> joinPath(const fs::path& folder, std::string_view relative) {
    const char* why = nullptr;
    fs::path rel(relative);
    if (relative.empty()) {
        why = "empty";
    } else if (relative.find('\0') != std::string_view::npos) {
        why = "contains a NUL byte";
    } else if (rel.has_root_path()) {
        why = "absolute";
    } else {
        // Compares whole components, so "a..b" is accepted, while "a/../b" is refused even though
        // it would end up inside the folder.
        for (const auto& part : rel) {
            if (part == "..") {
                why = "climbs out of its folder";
                break;
            }
        }
    }
    if (why) {
        log("paths: refused file name \"" + printable(relative) + "\" (" + why + ")");
        return std::nullopt;
    }
    return folder / rel;
}

fs::path Paths::defaultDocumentsDir() {
    // Set but empty counts as unset, here and for HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules say a relative value is to be ignored.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "quellorn";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "quellorn";
    return fs::path("quellorn-data");
}

Paths::Paths() : resource_(fs::path(".")), documents_(defaultDocumentsDir()) {}

Paths::~Paths() {
    if (ownsTemporary_) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(temporary_, ec);
    }
}

void Paths::setResourceDir(fs::path dir) {
    if (!dir.empty()) resource_ = std::move(dir);
}

void Paths::setDocumentsDir(fs::path dir) {
    if (!dir.empty()) documents_ = std::move(dir);
}

void Paths::setTemporaryDir(fs::path dir) {
    if (dir.empty()) return;
    // The folder made earlier goes with everything in it, so paths already handed out under it
    // stop working. Clearing the flag keeps the destructor from deleting the caller's folder.
    if (ownsTemporary_) {
        std::error_code ec;
        fs::remove_all(temporary_, ec);
        ownsTemporary_ = false;
    }
    temporary_ = std::move(dir);
}

bool Paths::ensureDir(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        log("paths: cannot create folder \"" + printable(dir.string()) +
            "\": " + (ec ? ec.message() : std::string("not a folder")));
        return false;
    }
    return true;
}

std::optional<fs::path> Paths::folder(Folder which) {
    switch (which) {
        case Folder::Resource:
            // Returned as it is, without checking that it exists.
            return resource_;
        case Folder::Documents:
            if (!ensureDir(documents_)) return std::nullopt;
            return documents_;
        case Folder::Temporary: {
            // Either set by the caller or made by an earlier call; it is created again if it has
            // vanished since.
            if (!temporary_.empty()) {
                if (!ensureDir(temporary_)) return std::nullopt;
                return temporary_;
            }
            std::error_code ec;
            fs::path base = fs::temp_directory_path(ec);
            if (ec) base = "/tmp";
            // mkdtemp picks an unpredictable name and creates it private (0700),
            // so nobody else on the machine can plant files in it.
            std::string pattern = (base / "quellorn-XXXXXX").string();
            // Replaces the six X's in place, so afterwards `pattern` holds the real folder name.
            if (!mkdtemp(pattern.data())) {
                log("paths: cannot create a temporary folder in \"" + printable(base.string()) +
                    "\": " + std::strerror(errno));
                return std::nullopt;
            }
            temporary_ = pattern;
            ownsTemporary_ = true;
            return temporary_;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> Paths::file(Folder which, std::string_view name) {
    // Check the name first: a refused name must not create anything.
    auto rel = joinPath(fs::path(), name);
    if (!rel) return std::nullopt;
    auto dir = folder(which);
    if (!dir) return std::nullopt;
    return *dir / *rel;
}

}  // namespace eng
