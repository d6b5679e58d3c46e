#pragma once
// The three folders the game reads and writes: resources (installed assets,
// read only), documents (save files) and temporary (downloads, scratch).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class Folder { Resource, Documents, Temporary };

// Joins `folder` and a relative file name that may come from data. Refuses an
// empty name, an absolute name and any ".." component, so the result always
// lies inside `folder`; a refusal is logged and gives no path.
std::optional<std::filesystem::path> joinPath(const std::filesystem::path& folder,
                                              std::string_view relative);

// The text of `s` fit for one log line: control bytes and bytes that are not valid UTF-8 are
// written as \xNN.
std::string printable(std::string_view s);

class Paths {
public:
    // Resource folder: the current folder; documents: the user's data folder;
    // temporary: a fresh per-run folder under the system temp folder.
    Paths();
    ~Paths();
    Paths(const Paths&) = delete;
    Paths& operator=(const Paths&) = delete;

    // Set from the command line. An empty path keeps the default.
    void setResourceDir(std::filesystem::path dir);
    void setDocumentsDir(std::filesystem::path dir);
    void setTemporaryDir(std::filesystem::path dir);

    const std::filesystem::path& resourceDir() const { return resource_; }
    // The documents and temporary folders are created on first use; these
    // return them without creating anything.
    const std::filesystem::path& documentsDir() const { return documents_; }
    const std::filesystem::path& temporaryDir() const { return temporary_; }

    // Creates the folder when needed (never the resource folder) and returns
    // it; nothing when it cannot be made (logged).
    std::optional<std::filesystem::path> folder(Folder which);

    // `name` inside the folder `which`, created when needed. Nothing when the
    // name would escape the folder or the folder cannot be made.
    std::optional<std::filesystem::path> file(Folder which, std::string_view name);

    // $XDG_DATA_HOME/quellorn, else ~/.local/share/quellorn, else ./quellorn-data.
    static std::filesystem::path defaultDocumentsDir();

private:
    bool ensureDir(const std::filesystem::path& dir);

    std::filesystem::path resource_;
    std::filesystem::path documents_;
    std::filesystem::path temporary_;  // empty until made or set
    bool ownsTemporary_ = false;       // made here, so removed at the end
};

}  // namespace eng
