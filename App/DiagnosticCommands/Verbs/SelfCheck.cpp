#include "App/DiagnosticCommands/Verbs/SelfCheck.h"

#include <chrono>
#include <mutex>
#include <system_error>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiagnosticCommands/Support/SignalCancellation.h"
#include "App/Memory/PendingIndex.h"
#include "Core/Domain/Document.h"
#include "Core/Runtime/Task.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary::headless {
namespace {

const DocumentID kProbe{kSelfcheckProbeID};
constexpr const char* kFirstText = "Tessary self check segment one.";
constexpr const char* kSecondText = "Second segment persisted to SQLite.";

// Clears the probe when it goes out of scope, whatever ended the run.
class ProbeCleanup {
 public:
  explicit ProbeCleanup(const HeadlessServices& services) : services_(services) {}
  ~ProbeCleanup() { clearSelfcheckProbe(services_); }

 private:
  const HeadlessServices& services_;
};

Segment probeSegment(std::int64_t idx, const char* text) {
  return Segment{SegmentID::make(), kProbe, idx, SegmentSource::transcript, std::nullopt, std::nullopt,
                 std::nullopt, text, std::nullopt};
}

bool storageRoundTrip(const HeadlessServices& services) {
  writeOut("[1/3] Storage round-trip (on-disk SQLite + Markdown)… ");
  try {
    const Date now = services.now();
    services.documentStore()->create(Document{kProbe, DocumentKind::dictation, CaptureSource::live, "[selfcheck]", {},
                                              std::nullopt, now, now, "selfcheck", std::nullopt, std::nullopt,
                                              std::nullopt});
    const auto index = services.index();
    index->insert({probeSegment(0, kFirstText), probeSegment(1, kSecondText)});
    const auto back = index->segments(kProbe);
    if (back.size() == 2 && back.front().text == kFirstText && back.back().text == kSecondText) {
      writeOut("OK (2 segments round-tripped from tessary.sqlite)\n");
      return true;
    }
    writeOut("FAIL (read back " + std::to_string(back.size()) + " segments)\n");
  } catch (...) {
    writeOut("FAIL (" + plainDescription(std::current_exception()) + ")\n");
  }
  return false;
}

// Passed, failed (empty answer) or failed (stream failure).
enum class Generation { passed, empty, failed };

Generation generation(const HeadlessServices& services) {
  writeOut("[2/3] Gemma 4 E4B generation (first load ~30–60s)… ");
  const auto started = std::chrono::steady_clock::now();
  std::string answer;
  std::int64_t pieces = 0;
  try {
    const auto stream = services.gemma()->generate(
        inference::Prompt{"Answer in one short sentence.", "Greet the user and name one species of bird."},
        inference::GenOptions{});
    while (auto piece = stream->next()) {
      answer += *piece;
      ++pieces;
    }
  } catch (...) {
    writeOut("FAIL (" + plainDescription(std::current_exception()) + ")\n");
    return Generation::failed;
  }
  const double seconds =
      std::max(0.001, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(answer);
  if (trimmed.empty()) {
    writeOut("FAIL (empty output)\n");
    return Generation::empty;
  }
  writeOut(formatted("OK (%.1f tok/s)\n", {static_cast<double>(pieces) / seconds}));
  writeOut("      → " + trimmed + "\n");
  return Generation::passed;
}

void networkStatement(const HeadlessServices& services) {
  writeOut("[3/3] Network on text path… ");
  bool onDisk = false;
  try {
    onDisk = services.languageModelOnDisk && services.languageModelOnDisk();
  } catch (...) {
  }
  writeOut(onDisk ? "egress: none (Gemma loaded from local disk; storage is local SQLite/Markdown; no network "
                    "client in this path)\n"
                  : "egress: n/a (Gemma weights not yet on disk — first use would download them)\n");
}

void selfcheckSteps(const HeadlessServices& services) {
  writeOut("Tessary --selfcheck\n===================\n");
  ProbeCleanup cleanup(services);
  // A run that died between writing and clearing the probe must not fail this one.
  clearSelfcheckProbe(services);
  bool allPassed = storageRoundTrip(services);
  clearSelfcheckProbe(services);
  const Generation generated = generation(services);
  if (generated != Generation::passed) allPassed = false;
  networkStatement(services);
  writeOut(allPassed ? "\n✓ PASS — foundation (Gemma + on-disk storage) is real and working.\n"
                     : "\n✗ FAIL — see failures above.\n");
}

}  // namespace

void clearSelfcheckProbe(const HeadlessServices& services) {
  try {
    services.index()->deleteDocument(kProbe);
  } catch (...) {
  }
  try {
    services.onMain([] {
      if (auto pending = memory::readPendingIndex(); pending && pending->erase(kSelfcheckProbeID) > 0)
        memory::writePending(*pending);
    });
  } catch (...) {
  }
  std::error_code ignored;
  std::filesystem::remove(MarkdownStore::storageRoot() / "notes" / "dictations" / (std::string(kSelfcheckProbeID) + ".md"),
                          ignored);
}

void runSelfcheck(const HeadlessServices& services) {
  // The steps run as a child task, so an interrupt cancels them (a running
  // generation stops) and the clean-up still runs before the verb returns.
  std::mutex mutex;
  Task<void> steps;
  bool interrupted = false;
  SignalCancellation interrupts([&] {
    std::lock_guard lock(mutex);
    interrupted = true;
    if (steps.valid()) steps.cancel();
  });
  {
    std::lock_guard lock(mutex);
    steps = spawnChild([&services] { selfcheckSteps(services); });
    if (interrupted) steps.cancel();
  }
  try {
    steps.get();
  } catch (...) {
    writeErr("✗ self check stopped: " + plainDescription(std::current_exception()) + "\n");
  }
}

}  // namespace tessary::headless
