#pragma once
// Every links record (a struct whose members are callbacks or module pointers) names its members
// right below its declaration:
//
//     QL_LINKS(TreeLinks, settings, catalogue, drumSpeed, ...);
//     QL_LINKS_SERVED(TreeLinks, settings, catalogue);
//
// The first line lists every member in declaration order; a compile-time check holds the list to
// the record's field count, so a member added without its name breaks the build. The second names
// the links that the module serves from the registry while they are empty. With both, the wiring
// audit can say of each link of a live record: set, served by the registry, or unjoined.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace ql::links {

// ---- The field count of an aggregate

namespace detail {
// Converts to any member type; only ever named in unevaluated contexts.
struct anyField {
    template <class T>
    operator T() const;  // NOLINT(google-explicit-constructor): it stands for any initialiser
};

template <class T, class... A>
consteval std::size_t countFields() {
    // One more initialiser while aggregate initialisation still takes it; no record is near the
    // bound, which only keeps a mistake from recursing without end.
    if constexpr (sizeof...(A) < 128 && requires { T{A{}..., anyField{}}; })
        return countFields<T, A..., anyField>();
    else
        return sizeof...(A);
}
}  // namespace detail

// How many members aggregate initialisation of T takes: its field count.
template <class T>
consteval std::size_t fieldCount() {
    static_assert(std::is_aggregate_v<T>, "a links record is a plain aggregate");
    return detail::countFields<T>();
}

// ---- Which members are links, and whether one is filled

template <class M>
struct linkKind : std::false_type {};
template <class F>
struct linkKind<std::function<F>> : std::true_type {};
template <class P>
struct linkKind<std::weak_ptr<P>> : std::true_type {};
template <class P>
struct linkKind<std::shared_ptr<P>> : std::true_type {};
template <class P>
struct linkKind<P*> : std::true_type {};

template <class F>
bool filled(const std::function<F>& f) {
    return static_cast<bool>(f);
}
template <class P>
bool filled(const std::weak_ptr<P>& p) {
    return !p.expired();
}
template <class P>
bool filled(const std::shared_ptr<P>& p) {
    return p != nullptr;
}
template <class P>
bool filled(P* p) {
    return p != nullptr;
}

enum class LinkState { set, served, unjoined };

struct LinkReport {
    std::string member;  // "missions", or "tree.loadGrowTree" inside a nested record
    LinkState state = LinkState::unjoined;
};

// The comma-separated names of a listing, one by one.
constexpr std::vector<std::string_view> splitNames(std::string_view names) {
    std::vector<std::string_view> out;
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        std::string_view one = names.substr(0, comma);
        while (!one.empty() && (one.front() == ' ' || one.front() == '\n')) one.remove_prefix(1);
        while (!one.empty() && (one.back() == ' ' || one.back() == '\n')) one.remove_suffix(1);
        if (!one.empty()) out.push_back(one);
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    return out;
}

// True when `name` stands in the comma-separated list.
constexpr bool listed(std::string_view names, std::string_view name) {
    for (std::string_view one : splitNames(names))
        if (one == name) return true;
    return false;
}

// No name stands twice in the list (a name listed twice would hide a forgotten one).
constexpr bool uniqueNames(std::string_view names) {
    const auto all = splitNames(names);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (all[i] == all[j]) return false;
    return true;
}

// No member is served unless the record says so.
constexpr std::string_view wiringServed(const void*) { return {}; }

template <class Record>
concept listedRecord = requires(const Record* r) {
    wiringListing(r);
};

// Every link member of the record with its state; members that are plain data are left out, a
// listed nested record is reported member by member under its name.
template <listedRecord Record>
void report(const Record& record, std::vector<LinkReport>& out, const std::string& prefix = {}) {
    const auto listing = wiringListing(static_cast<const Record*>(nullptr));
    const std::string_view served = wiringServed(static_cast<const Record*>(nullptr));
    const auto names = splitNames(listing.names);
    std::size_t i = 0;
    std::apply(
        [&](auto... member) {
            auto one = [&](auto m) {
                const std::string_view name = names[i++];
                const auto& value = record.*m;
                using M = std::remove_cvref_t<decltype(value)>;
                if constexpr (listedRecord<M>) {
                    report(value, out, prefix + std::string(name) + ".");
                } else if constexpr (linkKind<M>::value) {
                    LinkState state = filled(value)          ? LinkState::set
                                      : listed(served, name) ? LinkState::served
                                                             : LinkState::unjoined;
                    out.push_back({prefix + std::string(name), state});
                }
            };
            (one(member), ...);
        },
        listing.members);
}

template <listedRecord Record>
std::vector<LinkReport> report(const Record& record) {
    std::vector<LinkReport> out;
    report(record, out);
    return out;
}

// A listing: the stringised member names and their member pointers.
template <class Tuple>
struct Listing {
    std::string_view names;
    Tuple members;
};

}  // namespace ql::links

// ---- The listing macros

#define QL_LINKS_PARENS ()
#define QL_LINKS_EXPAND(...) \
    QL_LINKS_EXPAND3(QL_LINKS_EXPAND3(QL_LINKS_EXPAND3(QL_LINKS_EXPAND3(__VA_ARGS__))))
#define QL_LINKS_EXPAND3(...) \
    QL_LINKS_EXPAND2(QL_LINKS_EXPAND2(QL_LINKS_EXPAND2(QL_LINKS_EXPAND2(__VA_ARGS__))))
#define QL_LINKS_EXPAND2(...) \
    QL_LINKS_EXPAND1(QL_LINKS_EXPAND1(QL_LINKS_EXPAND1(QL_LINKS_EXPAND1(__VA_ARGS__))))
#define QL_LINKS_EXPAND1(...) __VA_ARGS__
#define QL_LINKS_POINTERS(Record, ...) \
    __VA_OPT__(QL_LINKS_EXPAND(QL_LINKS_POINTERS_STEP(Record, __VA_ARGS__)))
#define QL_LINKS_POINTERS_STEP(Record, m, ...) \
    &Record::m __VA_OPT__(, QL_LINKS_POINTERS_AGAIN QL_LINKS_PARENS(Record, __VA_ARGS__))
#define QL_LINKS_POINTERS_AGAIN() QL_LINKS_POINTERS_STEP

// Lists every member of `Record`, in any order; the build fails when one is missing. Stands at
// namespace scope in the record's namespace.
#define QL_LINKS(Record, ...)                                                                    \
    inline auto wiringListing(const Record*) {                                                   \
        auto members = std::make_tuple(QL_LINKS_POINTERS(Record, __VA_ARGS__));                  \
        static_assert(std::tuple_size_v<decltype(members)> == ::ql::links::fieldCount<Record>(), \
                      "every member of " #Record " must be listed in its QL_LINKS");             \
        static_assert(::ql::links::uniqueNames(#__VA_ARGS__), "a member listed twice");          \
        return ::ql::links::Listing<decltype(members)>{#__VA_ARGS__, members};                   \
    }                                                                                            \
    static_assert(true)

// Names the links of `Record` that its module serves from the registry while they are empty.
#define QL_LINKS_SERVED(Record, ...)                                 \
    constexpr std::string_view wiringServed(const Record*) {         \
        [[maybe_unused]] constexpr auto check =                      \
            std::make_tuple(QL_LINKS_POINTERS(Record, __VA_ARGS__)); \
        return #__VA_ARGS__;                                         \
    }                                                                \
    static_assert(true)
