#include "Core/Text/TextNormalizer.h"

#include <optional>
#include <vector>

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"

namespace tessary::TextNormalizer {
namespace {

struct Rewrite {
  std::optional<text::Regex> regex;  // absent when the pattern did not compile
  std::string replacementTemplate;
  // Texts every match contains: a text without one of them is left alone
  // without running the expression, which spares most steps on most text.
  std::vector<std::string> requiredLiterals;

  bool mayMatch(std::string_view text) const {
    for (const auto& literal : requiredLiterals) {
      if (text.find(literal) == std::string_view::npos) return false;
    }
    return true;
  }
};

Rewrite rewrite(const std::string& pattern, std::string replacementTemplate,
                std::vector<std::string> requiredLiterals) {
  Rewrite step{std::nullopt, std::move(replacementTemplate), std::move(requiredLiterals)};
  try {
    step.regex.emplace(pattern);
  } catch (const text::RegexError&) {
    // A step whose pattern does not compile is skipped.
  }
  return step;
}

std::vector<Rewrite> makeRewrites() {
  std::vector<Rewrite> steps;
  steps.push_back(rewrite(R"(\$\s*([0-9][0-9,]*(?:\.[0-9]+)?))", "$1 dollars", {"$"}));
  steps.push_back(rewrite(R"(₹\s*([0-9][0-9,]*(?:\.[0-9]+)?))", "$1 rupees", {"₹"}));
  steps.push_back(rewrite(R"(€\s*([0-9][0-9,]*(?:\.[0-9]+)?))", "$1 euros", {"€"}));
  steps.push_back(rewrite(R"(\b(?:q|quarter)\s*([1-4])\b)", "q$1", {"q"}));
  for (const auto& [word, number] : quarterWords) {
    const std::string quarter = "q" + std::to_string(number);
    const std::string name(word);
    steps.push_back(rewrite(R"(\b(?:q|quarter)\s+)" + name + R"(\b)", quarter, {"q", name}));
    steps.push_back(rewrite(R"(\b)" + name + R"(\s+quarter\b)", quarter, {"quarter", name}));
  }
  return steps;
}

const std::vector<Rewrite>& rewrites() {
  static const std::vector<Rewrite> compiled = makeRewrites();
  return compiled;
}

std::string replacingPercentSigns(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    if (c == '%') {
      out += " percent ";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string forSearch(std::string_view input) {
  std::string result = replacingPercentSigns(text::lowercased(input));
  for (const Rewrite& step : rewrites()) {
    if (!step.regex || !step.mayMatch(result)) continue;
    try {
      result = step.regex->replacingAll(result, step.replacementTemplate);
    } catch (const text::RegexError&) {
      // The templates are fixed and valid; a failing step leaves the text as it was.
    }
  }
  return result;
}

}  // namespace tessary::TextNormalizer
