#include "App/DocumentOperations/DictationRows.h"

#include <future>

#include "App/DocumentOperations/OutputReads.h"
#include "Core/Text/Text.h"
#include "Modes/Dictation/VoiceModes.h"

namespace tessary::docops {

namespace {

bool isDictationOutput(const Output& output) {
  const auto* create = output.kind.as<OutputKind::Create>();
  return create && create->type == "dictation";
}

std::optional<std::string> templateIDOf(const Output& output) {
  if (!output.templateRecipe) return std::nullopt;
  return output.templateRecipe->templateID;
}

// Reads off the caller's thread, as a low-priority background read.
std::string readText(const std::optional<std::string>& path) {
  return std::async(std::launch::async, [path] { return readOutputText(path); }).get();
}

}  // namespace

DictationProcessedView dictationProcessedView(const std::vector<Output>& outputs) {
  std::vector<const Output*> kept;
  for (const auto& output : outputs) {
    if (isDictationOutput(output)) kept.push_back(&output);
  }
  if (kept.empty()) return {"", "Unknown", std::nullopt};
  const Output& last = *kept.back();
  if (!last.cleanup || *last.cleanup == CleanupState::cleaned) {
    const bool cleaned = last.cleanup.has_value();
    std::string text = last.path ? readText(last.path) : std::string();
    if (text.empty()) return {"", cleaned ? "Cleanup unavailable" : "Unknown", std::nullopt};
    return {text, last.mode.value_or(cleaned ? "Clean" : "Processed"), templateIDOf(last)};
  }
  if (*last.cleanup == CleanupState::bypassed) return {"", VoiceModes::raw().name, std::nullopt};
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    const Output& output = **it;
    if (output.cleanup == CleanupState::cleaned && output.path) {
      std::string text = readText(output.path);
      if (text.empty()) break;
      return {text, output.mode.value_or("Clean"), templateIDOf(output)};
    }
  }
  return {"", "Cleanup unavailable", std::nullopt};
}

DictationSourceApp dictationSourceApp(const Document& document) {
  if (document.sourceAppName && !document.sourceAppName->empty()) {
    return {*document.sourceAppName, *document.sourceAppName == "Tessary" ? "waveform" : "app.badge"};
  }
  if (document.sourceAppBundleID && !document.sourceAppBundleID->empty()) {
    const std::string& bundle = *document.sourceAppBundleID;
    std::string last;
    std::size_t start = 0;
    while (start <= bundle.size()) {
      std::size_t dot = bundle.find('.', start);
      if (dot == std::string::npos) dot = bundle.size();
      if (dot > start) last = bundle.substr(start, dot - start);
      start = dot + 1;
    }
    return {last.empty() ? bundle : last, "app.badge"};
  }
  return {"Unknown", "questionmark.app"};
}

std::string dictationTitle(const std::string& text) {
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string candidate = text::trimmingWhitespaceAndNewlines(text.substr(start, end - start));
    if (!candidate.empty()) {
      line = std::move(candidate);
      break;
    }
    start = end + 1;
  }
  if (line.empty()) return "Dictation";
  if (text::graphemeCount(line) <= 48) return line;
  std::string cut = text::graphemePrefix(line, 48);
  auto space = cut.rfind(' ');
  if (space != std::string::npos && text::graphemeCount(cut.substr(0, space)) > 23) cut = cut.substr(0, space);
  return text::trimmingWhitespaceAndNewlines(cut) + "…";
}

std::string dictationDisplayTitle(const std::string& title, const std::string& text) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(title);
  if (!trimmed.empty() && !text.empty() && !text::lowercased(text).starts_with(text::lowercased(trimmed))) {
    return trimmed;
  }
  return dictationTitle(text.empty() ? trimmed : text);
}

}  // namespace tessary::docops
