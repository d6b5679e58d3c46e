#pragma once
// The JSON value's name without its definition, for headers that only pass it by reference or
// hold it behind a pointer; engine/io/json.h has the value itself and its readers. A translation
// unit that sees both checks that the two names agree.

#include <nlohmann/json_fwd.hpp>

namespace eng {

using Json = nlohmann::json;

}  // namespace eng
