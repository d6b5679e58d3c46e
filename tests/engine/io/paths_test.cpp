/*
 * Checks how file names are joined to a base folder and how Paths finds, creates and removes its
 * folders. Names that are absolute, empty or contain a ".." component are refused with a log line
 * before anything is created. Folders come into being on first use, not when they are set, and the
 * temporary folder lives as long as its Paths object unless the caller supplied it. Tests that
 * depend on the environment change it through EnvGuard, which affects the whole process until its
 * scope ends.
 */
#include "engine/io/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/core/log.h"
#include "tmpdir.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class EnvGuard {
public:
    // The old value is copied before the change, since setenv and unsetenv may invalidate the
    // pointer getenv returned. An empty old_ means the variable was unset, which differs from set
    // to "". A null value unsets it for the scope.
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvGuard() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Not copied, so the name must outlive the guard; the tests pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(JoinPath, KeepsNamesInsideTheirFolder) {
    const fs::path base = "/data/docs";
    struct Case {
        const char* name;
        const char* expect;  // null: refused
    };
    // The rule looks at whole components: "a..b.json" passes because its dots are part of a longer
    // name. Accepted names are joined without normalising, so "./" stays.
    const Case cases[] = {
        {"settings.json", "/data/docs/settings.json"},
        {"res/bird/bird_1.png", "/data/docs/res/bird/bird_1.png"},
        {"./p12.jpg", "/data/docs/./p12.jpg"},
        {"a..b.json", "/data/docs/a..b.json"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"..", nullptr},
        {"../settings.json", nullptr},
        {"res/../../x", nullptr},
        {"res/..", nullptr},
        {"a/../b", nullptr},  // harmless, but ".." is never needed in a data name
    };
    for (const auto& c : cases) {
        eng::ScopedLogCapture logs;
        auto got = eng::joinPath(base, c.name);
        if (c.expect) {
            EXPECT_EQ(got, fs::path(c.expect)) << c.name;
            EXPECT_TRUE(logs.lines().empty()) << c.name;
        } else {
            EXPECT_EQ(got, std::nullopt) << c.name;
            EXPECT_TRUE(logs.contains("refused file name")) << c.name;
        }
    }
}

TEST(JoinPath, LogLineShowsControlBytesEscaped) {
    eng::ScopedLogCapture logs;
    EXPECT_EQ(eng::joinPath("/d", "../x\ny"), std::nullopt);
    // A raw newline would split one entry into two; it appears as the four characters \x0a
    // instead.
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0].find('\n'), std::string::npos);
    EXPECT_TRUE(logs.contains("../x\\x0ay"));
}

TEST(Paths, DocumentsDefaultFollowsXdgThenHome) {
    {
        EnvGuard xdg("XDG_DATA_HOME", "/xdg/data");
        EXPECT_EQ(eng::Paths::defaultDocumentsDir(), fs::path("/xdg/data/quellorn"));
    }
    EnvGuard home("HOME", "/home/player");
    // Unset, empty and relative values all fall back to HOME. The cast gives every list element
    // the same type, without which the loop's initializer list could not be deduced.
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        EnvGuard xdg("XDG_DATA_HOME", xdgValue);
        EXPECT_EQ(eng::Paths::defaultDocumentsDir(), fs::path("/home/player/.local/share/quellorn"))
            << (xdgValue ? xdgValue : "(unset)");
    }
}

TEST(Paths, FoldersAreCreatedOnFirstUseOnly) {
    const auto dir = iotest::freshDir();
    eng::Paths paths;
    paths.setDocumentsDir(dir / "docs");
    paths.setResourceDir(dir / "res");
    // Setting a folder only records the path.
    EXPECT_FALSE(fs::exists(dir / "docs"));

    {
        eng::ScopedLogCapture logs;
        EXPECT_EQ(paths.file(eng::Folder::Documents, "../escape.json"), std::nullopt);
    }
    EXPECT_FALSE(fs::exists(dir / "docs")) << "a refused name creates nothing";

    // Asking for a file name creates the folder but not the file.
    EXPECT_EQ(paths.file(eng::Folder::Documents, "settings.json"), dir / "docs" / "settings.json");
    EXPECT_TRUE(fs::is_directory(dir / "docs"));

    // The resource folder is read only: never created.
    EXPECT_EQ(paths.file(eng::Folder::Resource, "res/a.png"), dir / "res" / "res/a.png");
    EXPECT_FALSE(fs::exists(dir / "res"));

    // A documents path that is a file cannot become a folder.
    std::ofstream(dir / "plain") << "x";
    paths.setDocumentsDir(dir / "plain");
    eng::ScopedLogCapture logs;
    EXPECT_EQ(paths.folder(eng::Folder::Documents), std::nullopt);
    EXPECT_TRUE(logs.contains("cannot create folder"));
}

TEST(Paths, PerRunTemporaryFolderIsPrivateAndRemovedAtTheEnd) {
    const auto dir = iotest::freshDir();
    // Sends the per-run folder into the test's own directory, so its parent can be checked.
    EnvGuard tmp("TMPDIR", dir.c_str());
    fs::path made;
    {
        eng::Paths paths;
        EXPECT_TRUE(paths.temporaryDir().empty()) << "nothing is made before it is needed";
        auto pic = paths.file(eng::Folder::Temporary, "p42.jpg");
        ASSERT_TRUE(pic);
        // Kept outside the inner scope, because the folder is looked for again once Paths is
        // destroyed.
        made = paths.temporaryDir();
        EXPECT_EQ(made.parent_path(), dir);
        EXPECT_EQ(pic->parent_path(), made);
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        // The mask drops the file type bits; 0700 leaves access to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // With a file inside, removing the folder at the end has to be recursive.
        std::ofstream(*pic) << "jpeg";

        // Asking again gives the same folder.
        EXPECT_EQ(paths.folder(eng::Folder::Temporary), made);
    }
    EXPECT_FALSE(fs::exists(made));

    // A folder given on the command line is the user's: it stays.
    {
        eng::Paths paths;
        paths.setTemporaryDir(dir / "mine");
        // The folder did not exist before, so a caller's folder is created on use as well; only
        // its removal is left out.
        EXPECT_EQ(paths.folder(eng::Folder::Temporary), dir / "mine");
    }
    EXPECT_TRUE(fs::is_directory(dir / "mine"));
}

}  // namespace
