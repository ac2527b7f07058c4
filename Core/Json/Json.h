// The JSON value types of the project. Text that is read parses into `Value`,
// whose objects find a key in logarithmic time and do not keep the text's key
// order (no form that is read depends on it). Forms that are written use
// `Json`, whose objects keep the order in which members are put.
#pragma once

#include <nlohmann/json.hpp>

namespace tessary::json {

using Value = nlohmann::json;
using Json = nlohmann::ordered_json;

}  // namespace tessary::json
