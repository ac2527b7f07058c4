#include "App/DiagnosticCommands/Support/JSONText.h"

#include <cmath>

#include "App/DiagnosticCommands/Support/SwiftForms.h"

namespace tessary::headless {
namespace {

std::string stringText(const std::string& text) {
  std::string quoted = json::Value(text).dump();
  std::string out;
  out.reserve(quoted.size());
  for (char c : quoted) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

std::string numberText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  return doubleDescription(value);
}

void append(const json::Value& value, std::string& out) {
  switch (value.type()) {
    case json::Value::value_t::object: {
      out += '{';
      bool first = true;
      // nlohmann's objects keep their keys in a std::map: ascending byte order.
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        out += stringText(key) + ':';
        append(member, out);
      }
      out += '}';
      return;
    }
    case json::Value::value_t::array: {
      out += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i) out += ',';
        append(value[i], out);
      }
      out += ']';
      return;
    }
    case json::Value::value_t::string: out += stringText(value.get<std::string>()); return;
    case json::Value::value_t::number_float: out += numberText(value.get<double>()); return;
    default: out += value.dump(); return;
  }
}

}  // namespace

std::string sortedJSONText(const json::Value& value) {
  std::string out;
  append(value, out);
  return out;
}

}  // namespace tessary::headless
