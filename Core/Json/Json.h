// The JSON value type of the project. Stored forms keep their key order, so
// both encoding and decoding use nlohmann's insertion-ordered variant.
#pragma once

#include <nlohmann/json.hpp>

namespace tessary::json {

using Json = nlohmann::ordered_json;

}  // namespace tessary::json
