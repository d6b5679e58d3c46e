/*
 * Tests the listing of link members: records are declared with QL_LINKS, and links::report then
 * tells for each link whether it is unjoined, served or set. Field counts and name uniqueness are
 * checked while compiling, the states at run time by filling a sample record and comparing maps
 * keyed by member name.
 */
#include "game/links_listing.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ql {
namespace {

struct Module {};

struct Inner {
    std::function<void()> go;
    std::function<int()> count;
};
QL_LINKS(Inner, go, count);

// A record of every kind of member a links record holds.
struct Sample {
    std::function<nlohmann::json&()> settings;
    std::function<void(const std::string&)> missions;
    std::weak_ptr<Module> buddies;
    std::shared_ptr<Module> module;
    Module* raw = nullptr;
    std::optional<int> limit;
    std::map<int, std::function<void()>> steps;
    nlohmann::json data;
    std::string name = "x";
    int count = 0;
    Inner inner;
};
QL_LINKS(Sample, settings, missions, buddies, module, raw, limit, steps, data, name, count, inner);
// Names the members whose empty state is reported as served instead of unjoined.
QL_LINKS_SERVED(Sample, settings, buddies);

struct TwoMissing {
    std::function<void()> a, b, c;
};

std::map<std::string, links::LinkState> states(const Sample& s) {
    std::map<std::string, links::LinkState> out;
    for (const auto& r : links::report(s)) out[r.member] = r.state;
    return out;
}

TEST(LinksListing, CountsTheFieldsOfEveryKindOfMember) {
    static_assert(links::fieldCount<Sample>() == 11);
    static_assert(links::fieldCount<Inner>() == 2);
    // The count that a listing of two names would be held to.
    static_assert(links::fieldCount<TwoMissing>() == 3);
    static_assert(links::uniqueNames("a, b, c"));
    static_assert(!links::uniqueNames("a, b, a"));
    // Spaces and line breaks around the commas must not produce extra names.
    EXPECT_EQ(links::splitNames("a,\n   b , c").size(), 3u);
}

TEST(LinksListing, ReportsEachLinkAsUnjoinedServedOrSet) {
    using enum links::LinkState;
    Sample s;
    auto empty = states(s);
    // Plain data is not a link; a nested record reports its own members.
    const std::map<std::string, links::LinkState> expected = {
        {"settings", served},     {"missions", unjoined}, {"buddies", served},
        {"module", unjoined},     {"raw", unjoined},      {"inner.go", unjoined},
        {"inner.count", unjoined}};
    // Comparing whole maps also proves that limit, steps, data, name and count are left out.
    EXPECT_EQ(empty, expected);

    auto module = std::make_shared<Module>();
    Module plain;
    // The written return type is needed: without it the lambda would return a copy, not the
    // reference the member promises.
    s.settings = [&]() -> nlohmann::json& { return s.data; };
    s.missions = [](const std::string&) {};
    s.buddies = module;
    s.module = module;
    s.raw = &plain;
    s.inner.go = [] {};
    s.inner.count = [] { return 1; };
    for (const auto& [name, state] : states(s)) EXPECT_EQ(state, set) << name;
}

TEST(LinksListing, AWeakLinkToAModuleThatWentIsNoLongerSet) {
    Sample s;
    {
        // This is the sole owner, so the module dies with the block and the weak pointer expires.
        // The state falls back to served because buddies is on the served list.
        auto module = std::make_shared<Module>();
        s.buddies = module;
        EXPECT_EQ(states(s)["buddies"], links::LinkState::set);
    }
    EXPECT_EQ(states(s)["buddies"], links::LinkState::served);
}

}  // namespace
}  // namespace ql
