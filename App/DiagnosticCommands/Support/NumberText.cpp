#include "App/DiagnosticCommands/Support/NumberText.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace tessary::headless {
namespace {

locale_t posixLocale() {
  static const locale_t posix = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return posix;
}

template <class Number>
std::optional<Number> whole(std::string_view word, Number (*parse)(const char*, char**, locale_t)) {
  if (word.empty() || std::isspace(static_cast<unsigned char>(word.front()))) return std::nullopt;
  const std::string owned(word);
  char* end = nullptr;
  const Number value = parse(owned.c_str(), &end, posixLocale());
  if (end != owned.c_str() + owned.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> wholeDouble(std::string_view word) { return whole<double>(word, strtod_l); }
std::optional<float> wholeFloat(std::string_view word) { return whole<float>(word, strtof_l); }

}  // namespace tessary::headless
