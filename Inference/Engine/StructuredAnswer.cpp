#include "Inference/Engine/StructuredAnswer.h"

#include "Core/Text/Text.h"

namespace tessary::inference {

namespace {
constexpr std::string_view fence = "```";
}

std::string cleanStructuredAnswer(std::string_view answer) {
  std::string text = text::trimmingWhitespaceAndNewlines(answer);
  if (!std::string_view(text).starts_with(fence)) return text;
  std::string_view body(text);
  body.remove_prefix(fence.size());
  if (body.starts_with("json")) body.remove_prefix(4);
  if (body.ends_with(fence)) body.remove_suffix(fence.size());
  return text::trimmingWhitespaceAndNewlines(body);
}

}  // namespace tessary::inference
