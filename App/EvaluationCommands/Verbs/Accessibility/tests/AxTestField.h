// The text field the accessibility verbs are tried on: another process with a
// Qt line edit, focused, its text given, optionally with a selection.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"

namespace tessary::headless {

using dictation::testing::TestFieldProcess;

// Nothing when the field did not come up, join the bus or take the selection.
inline std::unique_ptr<TestFieldProcess> focusedField(const std::string& text,
                                                      std::optional<platform::ax::TextRange> selection = {},
                                                      std::vector<std::string> options = {}) {
  options.push_back("--text=" + TestFieldProcess::percentEncoded(text));
  auto field = std::make_unique<TestFieldProcess>(options);
  if (!field->ready()) return nullptr;
  const auto element = dictation::testing::fieldElement(*field);
  if (!element) return nullptr;
  if (selection && !platform::ax::axSetSelectedTextRange(element, *selection)) return nullptr;
  return field;
}

}  // namespace tessary::headless
