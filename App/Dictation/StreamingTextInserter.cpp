#include "App/Dictation/StreamingTextInserter.h"

#include "Core/Text/Graphemes.h"

#include <vector>

namespace tessary::dictation {
namespace {

std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t previous = 0;
  for (auto boundary : text::detail::graphemeBoundaries(s)) {
    if (boundary == 0) continue;
    out.push_back(s.substr(previous, boundary - previous));
    previous = boundary;
  }
  if (previous < s.size()) out.push_back(s.substr(previous));
  return out;
}

}  // namespace

bool typingAllowed(const TypingContext& c) {
  if (c.headless) return true;
  if (c.showsModalWindow) return !c.ownAppActive;
  return !c.ownAppActive || c.editableFieldFocused;
}

StreamingTextInserter::StreamingTextInserter(KeySink& keys, std::function<TypingContext()> context)
    : keys_(keys), context_(std::move(context)) {}

void StreamingTextInserter::update(const std::string& newText) {
  if (!typingAllowed(context_())) return;
  const auto old = characters(typed_);
  const auto fresh = characters(newText);
  std::size_t common = 0;
  while (common < old.size() && common < fresh.size() && old[common] == fresh[common]) ++common;

  // Erase from the end; stop at the first backspace that could not be posted.
  std::size_t kept = old.size();
  while (kept > common) {
    if (!keys_.postBackspace()) break;
    --kept;
  }
  std::string believed;
  for (std::size_t i = 0; i < kept; ++i) believed += old[i];
  if (kept == common) {
    std::string tail;
    for (std::size_t i = common; i < fresh.size(); ++i) tail += fresh[i];
    if (tail.empty() || keys_.postText(tail)) believed = newText;
  }
  typed_ = std::move(believed);
}

}  // namespace tessary::dictation
