#pragma once
// Every call a recording stand-in takes, as one line, in order.

#include <string>
#include <vector>

namespace testsupport {

struct CallLog {
    std::vector<std::string> calls;
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

}  // namespace testsupport
