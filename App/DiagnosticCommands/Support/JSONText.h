// JSON text as the reports have always written it: compact, object keys in
// ascending order, "/" escaped as "\/", whole doubles without a fraction.
#pragma once

#include <string>

#include "Core/Json/Json.h"

namespace tessary::headless {

std::string sortedJSONText(const json::Value& value);

}  // namespace tessary::headless
