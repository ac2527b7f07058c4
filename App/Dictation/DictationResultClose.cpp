#include "App/Dictation/DictationResultClose.h"

namespace tessary {

std::string_view rawValue(DictationResultClose value) {
  switch (value) {
    case DictationResultClose::closeAutomatically: return "auto";
    case DictationResultClose::keepForPolish: return "polish";
    case DictationResultClose::keepUntilClosed: return "manual";
  }
  return "auto";
}

std::optional<DictationResultClose> dictationResultClose(std::string_view raw) {
  for (auto value : allDictationResultCloses) {
    if (rawValue(value) == raw) return value;
  }
  return std::nullopt;
}

}  // namespace tessary
