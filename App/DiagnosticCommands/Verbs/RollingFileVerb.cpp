#include "App/DiagnosticCommands/Verbs/RollingFileVerb.h"

#include <algorithm>
#include <cstdlib>

#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/NumberText.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiagnosticCommands/Support/SwiftForms.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {

void applyEnvironmentGain(PCMBuffer& buffer, const char* gainText) {
  if (!gainText) return;
  const auto gain = wholeFloat(gainText);
  if (!gain || *gain == 1.0f) return;
  for (auto& sample : buffer.samples) sample = std::clamp(*gain * sample, -1.0f, 1.0f);
  writeErr("▸ gain ×" + floatDescription(*gain) + "\n");
}

void runRollingFileVerb(const Arguments& arguments, const RollingFileServices& services) {
  const auto path = optionValue("--rolling-file", arguments);
  if (!path) {
    writeErr("usage: --rolling-file <recording> [--mode Clean] [--lang auto] [--speed 1] [--app-start]\n");
    return;
  }
  const std::string mode = optionValue("--mode", arguments).value_or("Clean");
  const auto languageOption = optionValue("--lang", arguments);
  const std::string language = languageOption ? *languageOption : services.dictationLanguage();
  const double speed = wholeDouble(optionValue("--speed", arguments).value_or("1")).value_or(1.0);
  const bool appStart = std::find(arguments.begin(), arguments.end(), "--app-start") != arguments.end();

  const auto routed = services.route(language);
  if (!routed) {
    writeErr("✗ " + language + " routes to Nemotron 3.5; the rolling pipeline runs on Unified\n");
    return;
  }
  PCMBuffer buffer;
  try {
    buffer = services.decode(expandingTilde(*path));
  } catch (...) {
    writeErr("✗ rolling run failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  applyEnvironmentGain(buffer, std::getenv("TESSARY_GAIN"));
  writeErr("▸ loading speech + language models…\n");
  if (!routed->prewarm()) {
    writeErr("✗ the speech model is not on this computer\n");
    return;
  }
  // Loads and warms the language engine before playback, as a running app has.
  if (!appStart) routed->run.process("um so this is a quick warm up sentence", mode);

  RollingResult result;
  try {
    const auto play = [&] { result = playRollingFile(mode, appStart, buffer, speed, routed->run); };
    if (appStart) services.underDictationLease(play);
    else play();
  } catch (...) {
    writeErr("✗ rolling run failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  writeOut("\n--- raw ---\n" + result.raw() + "\n\n--- cleaned (" + mode + ") ---\n" + result.cleaned() +
           "\n--- end ---\n");
  writeOut(formatted("wait after the audio ended: %.2f s | segments: %d\n",
                     {result.releaseWait, static_cast<long>(result.rawParts.size()) - 1}));
}

}  // namespace tessary::headless
