#include "App/DiagnosticCommands/Verbs/SwitchBenchVerb.h"

#include <algorithm>
#include <chrono>

#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {
namespace {

std::int64_t countOption(std::string_view option, const Arguments& arguments, std::int64_t fallback) {
  return std::max<std::int64_t>(1, intOptionValue(option, arguments).value_or(fallback));
}

void reportEngineLoad(const SwitchBenchServices& services, const std::string& label) {
  const auto load = services.lastLoad();
  if (!load) return;
  writeErr(formatted("▸ %@: %d → %d tokens in %.2f s, footprint %.0f MB\n",
                     {label, load->from, load->to, load->seconds, load->footprintMB}));
}

}  // namespace

void runSwitchBenchVerb(const Arguments& arguments, const SwitchBenchServices& services) {
  const auto recording = optionValue("--switch-bench", arguments);
  const auto summary = optionValue("--summary", arguments);
  if (!recording || !summary) {
    writeErr("usage: --switch-bench <recording> --summary <transcript> [--rounds 2] [--switches 5] [--mode Clean]\n");
    return;
  }
  const std::string mode = optionValue("--mode", arguments).value_or("Clean");
  const std::int64_t rounds = countOption("--rounds", arguments, 2);
  const std::int64_t switches = countOption("--switches", arguments, 5);

  PCMBuffer buffer;
  try {
    buffer = services.decode(expandingTilde(*recording));
  } catch (...) {
    writeErr("✗ switch bench failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  const RoutedRolling english = services.english();
  if (!english.prewarm()) {
    writeErr("✗ the speech model is not on this computer\n");
    return;
  }

  writeErr("=== 1. switch timing ===\n");
  for (std::int64_t i = 1; i <= switches; ++i) {
    services.prepareForLongRequests();
    reportEngineLoad(services, "switch " + std::to_string(i) + " up");
    services.prepareForDictation();
    reportEngineLoad(services, "switch " + std::to_string(i) + " down");
  }

  for (std::int64_t round = 1; round <= rounds; ++round) {
    const std::string r = std::to_string(round);
    writeErr("=== 2." + r + " summary ===\n");
    const std::int64_t before = services.loadedContextTokens();
    const auto start = std::chrono::system_clock::now();
    services.summarize(*summary);
    writeErr(formatted("▸ summary took %.1f s (engine was at %d tokens before)\n",
                       {std::chrono::duration<double>(std::chrono::system_clock::now() - start).count(), before}));
    reportEngineLoad(services, "summary switch");

    writeErr("=== 2." + r + " dictation ===\n");
    RollingResult result;
    try {
      services.underDictationLease([&] { result = playRollingFile(mode, true, buffer, 1.0, english.run); });
    } catch (...) {
      writeErr("✗ switch bench failed: " + plainDescription(std::current_exception()) + "\n");
      return;
    }
    reportEngineLoad(services, "dictation switch");
    writeErr(formatted("wait after the audio ended: %.2f s | segments: %d\n",
                       {result.releaseWait, static_cast<long>(result.rawParts.size()) - 1}));
    writeOut("\n--- dictation " + r + " cleaned ---\n" + result.cleaned() + "\n--- end ---\n");
  }
}

}  // namespace tessary::headless
