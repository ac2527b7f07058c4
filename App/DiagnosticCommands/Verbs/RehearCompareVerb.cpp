#include "App/DiagnosticCommands/Verbs/RehearCompareVerb.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/JSONText.h"
#include "App/DiagnosticCommands/Support/VerbHelpers.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {
namespace {

constexpr double kRate = 16000;
constexpr std::size_t kLeadIn = 4800;

std::vector<std::filesystem::path> recordings(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string extension = text::lowercased(it->path().extension().string());
    if (extension == ".wav" || extension == ".flac") found.push_back(it->path());
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  return found;
}

std::string joinedWords(const std::vector<RollingWord>& words) {
  std::string out;
  for (const auto& word : words) out += (out.empty() ? "" : " ") + word.text;
  return out;
}

template <class Pass>
double timed(Pass&& pass) {
  const auto start = std::chrono::steady_clock::now();
  pass();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void runRehearCompareVerb(const Arguments& arguments, const HeadlessServices& services, const RehearEngine& engine) {
  const auto folder = optionValue("--rehear-compare", arguments);
  if (!folder) {
    writeErr("usage: --rehear-compare <folder> [--tail 4] [--keep 1]\n");
    return;
  }
  const double tail = secondsOption(optionValue("--tail", arguments), 4);
  const double keep = secondsOption(optionValue("--keep", arguments), 1);
  if (!engine.prewarm()) {
    writeErr("✗ the speech model is not on this computer\n");
    return;
  }
  for (const auto& file : recordings(expandingTilde(*folder))) {
    try {
      const PCMBuffer decoded = services.decodeFile(file);
      std::vector<float> whole(kLeadIn, 0.0f);
      whole.insert(whole.end(), decoded.samples.begin(), decoded.samples.end());
      whole.resize(whole.size() + static_cast<std::size_t>(tail * kRate), 0.0f);

      std::vector<RollingWord> wholeWords;
      const double wholeSeconds = timed([&] { wholeWords = engine.rehear(whole); });
      const double end = wholeWords.empty() ? 0 : wholeWords.back().end;
      const auto cut = std::max<std::int64_t>(0, static_cast<std::int64_t>((end + keep) * kRate));
      const auto kept = std::min<std::size_t>(whole.size(), static_cast<std::size_t>(cut));
      std::vector<RollingWord> trimmedWords;
      const double trimmedSeconds = timed(
          [&] { trimmedWords = engine.rehear(std::span<const float>(whole.data(), std::max<std::size_t>(kept, 1))); });

      writeOut(sortedJSONText({{"heard_s", static_cast<double>(whole.size()) / kRate},
                               {"id", file.stem().string()},
                               {"trimmed", joinedWords(trimmedWords)},
                               {"trimmed_heard_s", static_cast<double>(kept) / kRate},
                               {"trimmed_s", trimmedSeconds},
                               {"whole", joinedWords(wholeWords)},
                               {"whole_s", wholeSeconds}}) +
               "\n");
    } catch (...) {
      writeErr("✗ " + file.filename().string() + ": " + plainDescription(std::current_exception()) + "\n");
    }
  }
}

}  // namespace tessary::headless
