#include "App/DiagnosticCommands/Verbs/TimeModelsVerb.h"

#include <chrono>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiagnosticCommands/Support/VerbHelpers.h"

namespace tessary::headless {
namespace {

double timedPrewarm(const SpeechPrewarm& prewarm, std::string_view code) {
  const auto start = std::chrono::system_clock::now();
  prewarm(code);
  return std::chrono::duration<double>(std::chrono::system_clock::now() - start).count();
}

}  // namespace

void runTimeModels(const SpeechPrewarm& prewarm) {
  for (const std::string_view code : {"en-US", "auto"}) {
    const double seconds = timedPrewarm(prewarm, code);
    writeOut(std::string(code) + " → " + speechModelFamily(code) + "/560ms : " + formatted("%.1f", {seconds}) +
             "s to load\n");
  }
  const double warm = timedPrewarm(prewarm, "en-US");
  writeOut("en-US (warm reuse): " + formatted("%.2f", {warm}) + "s\n");
}

}  // namespace tessary::headless
