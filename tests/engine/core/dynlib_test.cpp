/*
 * Opens one library that loads and one that does not through DynLibrary, looks up symbols in both,
 * and reads the log to see that just the failures are reported.
 */
#include "engine/core/dynlib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/log.h"

namespace {

TEST(DynLibrary, ResolvesWhatALibraryHasAndLogsWhatCannotBeHad) {
    eng::ScopedLogCapture log;
    eng::DynLibrary libc("libc.so.6");
    ASSERT_TRUE(libc.ok());
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(libc.get("strlen", length));
    EXPECT_EQ(length("quellorn"), 8u);
    EXPECT_TRUE(log.lines().empty());

    // Starts non-null, so the null check below shows that a failed get clears the pointer instead
    // of leaving it as it was.
    decltype(&std::strlen) missing = &std::strlen;
    EXPECT_FALSE(libc.get("ql_no_such_function", missing));
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(log.contains("libc.so.6 has no ql_no_such_function"));

    eng::DynLibrary absent("libql-absent.so.0");
    EXPECT_FALSE(absent.ok());
    EXPECT_TRUE(log.contains("cannot load libql-absent.so.0"));
    EXPECT_FALSE(absent.get("strlen", length));
    EXPECT_EQ(length, nullptr);
}

}  // namespace
