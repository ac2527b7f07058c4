#include "App/DiagnosticCommands/Support/PrintfFormat.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tessary::headless {
namespace {

std::int64_t asInteger(const FormatArgument& argument) {
  const auto& value = argument.value();
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return std::isfinite(*real) ? static_cast<std::int64_t>(*real) : 0;
  return 0;
}

double asDouble(const FormatArgument& argument) {
  const auto& value = argument.value();
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
  return 0;
}

std::string asText(const FormatArgument& argument) {
  const auto& value = argument.value();
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", std::get<double>(value));
  return buffer;
}

template <class T>
std::string printed(const std::string& spec, T value) {
  const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) std::snprintf(out.data(), out.size() + 1, spec.c_str(), value);
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool isLength(char c) { return c == 'h' || c == 'l' || c == 'q' || c == 'L' || c == 'z' || c == 't' || c == 'j'; }

}  // namespace

std::string formatted(std::string_view format, std::initializer_list<FormatArgument> arguments) {
  const std::vector<FormatArgument> args(arguments);
  std::size_t next = 0;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    const std::size_t start = i;
    std::size_t j = i + 1;
    std::string flagsAndWidth;
    while (j < format.size() && (isFlag(format[j]) || isDigit(format[j]) || format[j] == '.'))
      flagsAndWidth.push_back(format[j++]);
    while (j < format.size() && isLength(format[j])) ++j;
    if (j >= format.size()) {
      out.append(format.substr(i));
      break;
    }
    const char conversion = format[j];
    i = j;
    if (conversion == '%') {
      out.push_back('%');
      continue;
    }
    const FormatArgument* argument = next < args.size() ? &args[next++] : nullptr;
    if (!argument) continue;
    const std::string spec = "%" + flagsAndWidth;
    switch (conversion) {
      case 'd':
      case 'i':
        out += printed(spec + "lld", static_cast<long long>(asInteger(*argument)));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        out += printed(spec + "ll" + conversion, static_cast<unsigned long long>(asInteger(*argument)));
        break;
      case 'c':
        out += printed(spec + "c", static_cast<int>(asInteger(*argument)));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        double value = asDouble(*argument);
        // glibc shows the sign bit of a NaN; a NaN has no sign to show.
        if (std::isnan(value)) value = std::fabs(value);
        out += printed(spec + conversion, value);
        break;
      }
      case 's':
      case '@':
        out += printed(spec + "s", asText(*argument).c_str());
        break;
      default:
        out.append(format.substr(start, j - start + 1));
        break;
    }
  }
  return out;
}

}  // namespace tessary::headless
