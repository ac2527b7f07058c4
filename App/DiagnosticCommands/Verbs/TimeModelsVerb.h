// "--time-models": how long the speech models take to become ready, cold for
// English and for language detection, then warm for English again.
#pragma once

#include <functional>
#include <string_view>

namespace tessary::headless {

// Loads the speech engine a language code routes to; whether it is ready.
using SpeechPrewarm = std::function<bool(std::string_view languageCode)>;

void runTimeModels(const SpeechPrewarm& prewarm);

}  // namespace tessary::headless
