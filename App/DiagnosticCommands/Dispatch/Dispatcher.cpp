#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/EvaluationCommands/HeadlessVerbs.h"
#include "App/EvaluationCommands/OptionValues.h"

namespace tessary::headless {
namespace {

constexpr const char* kDefaultGemmaPrompt = "What is the capital of France? Answer in one sentence.";

struct Row {
  std::string_view verb;
  std::function<void(const Arguments&, const HeadlessEnvironment&)> run;
};

// Writes the line for a verb whose handler this build does not bind, and
// reports whether the handler is there.
template <class Handler>
bool bound(const Handler& handler, std::string_view verb) {
  if (handler) return true;
  writeErr("✗ " + std::string(verb) + " is not available in this build.\n");
  return false;
}

Value own(std::string_view verb, const Arguments& arguments) { return optionValue(verb, arguments); }

// A handler marked main thread: called synchronously there.
void onMain(const HeadlessEnvironment& environment, const std::function<void()>& body) {
  if (environment.host.runOnMain) {
    environment.host.runOnMain(body);
  } else {
    body();
  }
}

void runDiarPrewarm(const HeadlessEnvironment& environment) {
  writeErr("▸ pre-downloading the diarization models…\n");
  if (!bound(environment.prewarmDiarization, "--diar-prewarm")) return;
  try {
    environment.prewarmDiarization();
  } catch (const std::exception& error) {
    writeErr(std::string("✗ ") + error.what() + "\n");
    return;
  }
  writeOut("diarization models ready.\n");
}

[[noreturn]] void raiseUncaught() noexcept {
  // Thrown through a function that may not throw: the terminate handler sees
  // it as the uncaught exception, as the crash reporter expects.
  throw std::runtime_error("crash-test (deliberate)");
}

void runCrashTest(const Arguments& arguments, const HeadlessEnvironment& environment) {
  if (environment.installCrashReporter) environment.installCrashReporter();
  const std::string kind = optionValue("--crash-test", arguments).value_or("signal");
  writeErr("▸ crash-test (" + kind + ") — writing a report, then crashing on purpose…\n");
  if (kind == "exception") raiseUncaught();
  __builtin_trap();
}

#define TESSARY_NO_ARGUMENTS(verbWord, member)                                              \
  Row {                                                                                     \
    verbWord, [](const Arguments&, const HeadlessEnvironment& e) {                          \
      if (bound(e.handlers.member, verbWord)) e.handlers.member();                           \
    }                                                                                       \
  }
#define TESSARY_WHOLE_LIST(verbWord, member)                                                \
  Row {                                                                                     \
    verbWord, [](const Arguments& a, const HeadlessEnvironment& e) {                        \
      if (bound(e.handlers.member, verbWord)) e.handlers.member(a);                          \
    }                                                                                       \
  }
#define TESSARY_OWN_VALUE(verbWord, member)                                                 \
  Row {                                                                                     \
    verbWord, [](const Arguments& a, const HeadlessEnvironment& e) {                        \
      if (bound(e.handlers.member, verbWord)) e.handlers.member(own(verbWord, a));           \
    }                                                                                       \
  }
#define TESSARY_ON_MAIN(verbWord, member)                                                   \
  Row {                                                                                     \
    verbWord, [](const Arguments&, const HeadlessEnvironment& e) {                          \
      if (bound(e.handlers.member, verbWord)) onMain(e, e.handlers.member);                  \
    }                                                                                       \
  }

const std::vector<Row>& rows() {
  static const std::vector<Row> table{
      TESSARY_NO_ARGUMENTS("--selfcheck", selfcheck),
      TESSARY_WHOLE_LIST("--transcribe", transcribe),
      TESSARY_WHOLE_LIST("--verify-meeting", verifyMeeting),
      TESSARY_OWN_VALUE("--recover-meeting", recoverMeeting),
      TESSARY_WHOLE_LIST("--summarize-template", summarizeTemplate),
      TESSARY_ON_MAIN("--list-templates", listTemplates),
      Row{"--summarize",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (!bound(e.handlers.contentAction, "--summarize")) return;
            e.handlers.contentAction(own("--summarize", a),
                                     OutputKind::summary(optionValue("--category", a).value_or("meeting")),
                                     std::nullopt);
          }},
      Row{"--translate",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (!bound(e.handlers.contentAction, "--translate")) return;
            const Language language(optionValue("--to", a).value_or("hi"));
            e.handlers.contentAction(own("--translate", a), OutputKind::translation(language), language);
          }},
      Row{"--create-custom",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (bound(e.handlers.createCustom, "--create-custom"))
              e.handlers.createCustom(own("--create-custom", a), optionValue("--prompt", a));
          }},
      Row{"--create",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (!bound(e.handlers.contentAction, "--create")) return;
            e.handlers.contentAction(own("--create", a),
                                     OutputKind::create(optionValue("--type", a).value_or("report")), std::nullopt);
          }},
      TESSARY_OWN_VALUE("--extract-probe", extractProbe),
      TESSARY_WHOLE_LIST("--export-meeting", exportMeeting),
      TESSARY_WHOLE_LIST("--export", exportTranscript),
      TESSARY_WHOLE_LIST("--speakers", speakers),
      TESSARY_WHOLE_LIST("--clean", clean),
      TESSARY_OWN_VALUE("--extract", extract),
      TESSARY_OWN_VALUE("--ask", ask),
      TESSARY_OWN_VALUE("--search", search),
      TESSARY_NO_ARGUMENTS("--facts", facts),
      TESSARY_WHOLE_LIST("--chat", chat),
      TESSARY_OWN_VALUE("--ask-context", askContext),
      TESSARY_WHOLE_LIST("--dictate-file", dictateFile),
      TESSARY_ON_MAIN("--model-update-status", modelUpdateStatus),
      TESSARY_WHOLE_LIST("--soak", soak),
      TESSARY_WHOLE_LIST("--clean-sequence", cleanSequence),
      TESSARY_WHOLE_LIST("--rehear-compare", rehearCompare),
      TESSARY_WHOLE_LIST("--switch-bench", switchBench),
      TESSARY_WHOLE_LIST("--rolling-file", rollingFile),
      TESSARY_WHOLE_LIST("--meeting-file", meetingFile),
      TESSARY_WHOLE_LIST("--mic-check", micCheck),
      TESSARY_WHOLE_LIST("--mic-stream", micStream),
      TESSARY_WHOLE_LIST("--stream", stream),
      TESSARY_WHOLE_LIST("--ax-enable-test", axEnableTest),
      TESSARY_WHOLE_LIST("--ax-warm-test", axWarmTest),
      TESSARY_WHOLE_LIST("--ax-write-test", axWriteTest),
      TESSARY_WHOLE_LIST("--rewrite-probe", rewriteProbe),
      TESSARY_WHOLE_LIST("--ax-probe", axProbe),
      Row{"--gemma",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (bound(e.handlers.gemma, "--gemma")) e.handlers.gemma(own("--gemma", a).value_or(kDefaultGemmaPrompt));
          }},
      TESSARY_OWN_VALUE("--verify-replay", verifyReplay),
      TESSARY_OWN_VALUE("--diarize-others", diarizeOthers),
      Row{"--diarize",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (bound(e.handlers.diarize, "--diarize"))
              e.handlers.diarize(own("--diarize", a), intOptionValue("--count", a));
          }},
      TESSARY_OWN_VALUE("--autotitle", autotitle),
      Row{"--retranscribe",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (bound(e.handlers.retranscribe, "--retranscribe"))
              e.handlers.retranscribe(own("--retranscribe", a), intOptionValue("--count", a));
          }},
      Row{"--reassign",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (bound(e.handlers.reassign, "--reassign"))
              e.handlers.reassign(own("--reassign", a), optionValue("--from-sec", a), optionValue("--to-sec", a),
                                  optionValue("--speaker-to", a));
          }},
      Row{"--enroll",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (bound(e.handlers.enroll, "--enroll"))
              e.handlers.enroll(own("--enroll", a), optionValue("--speaker-to", a), optionValue("--name", a));
          }},
      TESSARY_OWN_VALUE("--identify-known", identifyKnown),
      TESSARY_NO_ARGUMENTS("--voiceprints", voiceprints),
      Row{"--diar-turns",
          [](const Arguments& a, const HeadlessEnvironment& e) {
            if (bound(e.handlers.diarTurns, "--diar-turns"))
              e.handlers.diarTurns(own("--diar-turns", a), intOptionValue("--count", a),
                                   intOptionValue("--from-sec", a));
          }},
      TESSARY_OWN_VALUE("--rename-speaker", renameSpeaker),
      TESSARY_NO_ARGUMENTS("--permcheck", permcheck),
      TESSARY_NO_ARGUMENTS("--check-autoarm", checkAutoarm),
      TESSARY_NO_ARGUMENTS("--time-models", timeModels),
      TESSARY_OWN_VALUE("--delete-doc", deleteDoc),
      TESSARY_WHOLE_LIST("--reindex-memory", reindexMemory),
      TESSARY_NO_ARGUMENTS("--check-fonts", checkFonts),
      TESSARY_OWN_VALUE("--decode-bench", decodeBench),
      TESSARY_OWN_VALUE("--diar-compare", diarCompare),
      TESSARY_OWN_VALUE("--diar-others-test", diarOthersTest),
      TESSARY_OWN_VALUE("--summary-prep-test", summaryPrepTest),
      TESSARY_NO_ARGUMENTS("--reembed-turns", reembedTurns),
      TESSARY_OWN_VALUE("--cosine-probe", cosineProbe),
      TESSARY_OWN_VALUE("--retrieval-probe", retrievalProbe),
      TESSARY_WHOLE_LIST("--chat-session", chatSession),
      TESSARY_WHOLE_LIST("--embedding-eval", embeddingEval),
      TESSARY_NO_ARGUMENTS("--resource-probe", resourceProbe),
      TESSARY_NO_ARGUMENTS("--reindex-docreps", reindexDocreps),
      TESSARY_OWN_VALUE("--evidence-probe", evidenceProbe),
      TESSARY_NO_ARGUMENTS("--reindex-chunks", reindexChunks),
      TESSARY_NO_ARGUMENTS("--chunk-stats", chunkStats),
      Row{"--diar-prewarm", [](const Arguments&, const HeadlessEnvironment& e) { runDiarPrewarm(e); }},
      Row{"--crash-test", [](const Arguments& a, const HeadlessEnvironment& e) { runCrashTest(a, e); }},
  };
  return table;
}

#undef TESSARY_NO_ARGUMENTS
#undef TESSARY_WHOLE_LIST
#undef TESSARY_OWN_VALUE
#undef TESSARY_ON_MAIN

std::filesystem::path homeOf(std::string_view user) {
  if (user.empty()) {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid())) return entry->pw_dir;
    return {};
  }
  if (const passwd* entry = ::getpwnam(std::string(user).c_str())) return entry->pw_dir;
  return {};
}

}  // namespace

const std::vector<std::string_view>& dispatchOrder() {
  static const std::vector<std::string_view> order = [] {
    std::vector<std::string_view> verbs;
    for (const auto& row : rows()) verbs.push_back(row.verb);
    return verbs;
  }();
  return order;
}

std::filesystem::path expandingTilde(std::string_view path) {
  if (!path.starts_with("~")) return std::filesystem::path(path);
  const auto slash = path.find('/');
  const std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
  const std::filesystem::path home = homeOf(user);
  // An unknown user leaves the path as written, as the platform's expansion does.
  if (home.empty()) return std::filesystem::path(path);
  if (slash == std::string_view::npos) return home;
  return home / std::filesystem::path(path.substr(slash + 1));
}

void runHeadlessVerb(const Arguments& arguments, const HeadlessEnvironment& environment) {
  if (const auto scratch = optionValue("--scratch-vault", arguments)) {
    const std::filesystem::path folder = std::filesystem::absolute(expandingTilde(*scratch)).lexically_normal();
    if (environment.useScratchVault) onMain(environment, [&] { environment.useScratchVault(folder); });
  }
  if (environment.registerResources) environment.registerResources();

  for (const auto& row : rows()) {
    if (std::find(arguments.begin(), arguments.end(), row.verb) == arguments.end()) continue;
    try {
      row.run(arguments, environment);
    } catch (const std::exception& error) {
      // Handlers report their own failures; this only keeps a slip from
      // ending the run without the engine's shutdown.
      writeErr(std::string("✗ ") + error.what() + "\n");
    } catch (...) {
      writeErr("✗ the verb failed\n");
    }
    return;
  }

  std::string names;
  for (const auto& name : headlessVerbs()) names += (names.empty() ? "" : ", ") + name;
  writeErr("No known verb. Verbs: " + names + "\n");
}

void headlessVerbTask(const Arguments& arguments, const HeadlessEnvironment& environment) {
  runHeadlessVerb(arguments, environment);
  if (environment.shutdownGemmaEngine) {
    try {
      environment.shutdownGemmaEngine(2.0);
    } catch (...) {
      // The run ends all the same.
    }
  }
  if (environment.host.stopMainLoop) environment.host.stopMainLoop();
}

}  // namespace tessary::headless
