#pragma once
// The small skeleton files written for these tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/skeleton/skeleton_data.h"
#include "engine/skeleton/skeleton_json.h"

namespace eng::skel::testfiles {

inline std::string path(const std::string& name) {
    return std::string(QL_SOURCE_DIR) + "/tests/engine/skeleton/data/" + name;
}

// A skeleton written in the test itself; a failed read fails the test.
inline std::shared_ptr<SkeletonData> parse(const std::string& json) {
    SkeletonJson reader;
    auto data = reader.readSkeletonData(json, "rig");
    EXPECT_TRUE(data) << reader.getError();
    return data;
}

inline std::shared_ptr<SkeletonData> load(const std::string& name) {
    SkeletonJson reader;
    return reader.readSkeletonDataFile(path(name));
}

}  // namespace eng::skel::testfiles
