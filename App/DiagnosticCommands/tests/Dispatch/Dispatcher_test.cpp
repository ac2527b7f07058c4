#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/EvaluationCommands/HeadlessVerbs.h"

namespace tessary::headless {
namespace {

std::string describe(const OutputKind& kind) {
  if (const auto* s = kind.as<OutputKind::Summary>()) return "summary:" + s->category;
  if (const auto* t = kind.as<OutputKind::Translation>()) return "translation:" + t->language.rawValue();
  return "create:" + kind.as<OutputKind::Create>()->type;
}

std::string text(const Value& value) { return value ? *value : "<none>"; }
std::string text(const Count& value) { return value ? std::to_string(*value) : "<none>"; }

// Records every call as one line.
struct Recorder {
  std::vector<std::string> calls;
  HeadlessEnvironment environment() {
    HeadlessEnvironment e;
    e.host.runOnMain = [this](const std::function<void()>& body) {
      calls.push_back("main");
      body();
    };
    e.host.stopMainLoop = [this] { calls.push_back("stop"); };
    e.useScratchVault = [this](const std::filesystem::path& folder) { calls.push_back("scratch " + folder.string()); };
    e.registerResources = [this] { calls.push_back("register"); };
    e.shutdownGemmaEngine = [this](double seconds) { calls.push_back("shutdown " + std::to_string(seconds)); };
    auto& h = e.handlers;
    h.contentAction = [this](const Value& v, const OutputKind& kind, const std::optional<Language>& language) {
      calls.push_back("content " + text(v) + " " + describe(kind) + " " + (language ? language->rawValue() : std::string("<none>")));
    };
    h.gemma = [this](const std::string& prompt) { calls.push_back("gemma " + prompt); };
    h.diarize = [this](const Value& v, const Count& count) { calls.push_back("diarize " + text(v) + " " + text(count)); };
    h.diarTurns = [this](const Value& v, const Count& count, const Count& from) {
      calls.push_back("turns " + text(v) + " " + text(count) + " " + text(from));
    };
    h.reassign = [this](const Value& v, const Value& from, const Value& to, const Value& speaker) {
      calls.push_back("reassign " + text(v) + " " + text(from) + " " + text(to) + " " + text(speaker));
    };
    h.search = [this](const Value& v) { calls.push_back("search " + text(v)); };
    h.meetingFile = [this](const Arguments& a) { calls.push_back("meeting " + std::to_string(a.size())); };
    h.listTemplates = [this] { calls.push_back("templates"); };
    return e;
  }
};

TEST(Dispatcher, TestsEveryVerbOfTheTableOnceInItsFixedOrder) {
  const auto& order = dispatchOrder();
  ASSERT_EQ(order.size(), 71u);
  EXPECT_EQ(order.front(), "--selfcheck");
  EXPECT_EQ(order.back(), "--crash-test");
  const std::set<std::string, std::less<>> unique(order.begin(), order.end());
  EXPECT_EQ(unique, headlessVerbs());
  const auto position = [&](std::string_view verb) { return std::find(order.begin(), order.end(), verb) - order.begin(); };
  EXPECT_LT(position("--ax-enable-test"), position("--ax-warm-test"));
  EXPECT_LT(position("--ax-warm-test"), position("--ax-write-test"));
  EXPECT_LT(position("--ax-write-test"), position("--rewrite-probe"));
  EXPECT_LT(position("--rewrite-probe"), position("--ax-probe"));
  EXPECT_LT(position("--create-custom"), position("--create"));
}

TEST(Dispatcher, HandsEachHandlerItsValuesAndDefaults) {
  struct Case {
    Arguments arguments;
    std::string expected;
  };
  const Case cases[] = {
      {{"tessary", "--summarize", "doc_1"}, "content doc_1 summary:meeting <none>"},
      {{"tessary", "--summarize", "doc_1", "--category", "sales"}, "content doc_1 summary:sales <none>"},
      {{"tessary", "--translate", "doc_1"}, "content doc_1 translation:hi hi"},
      {{"tessary", "--translate", "doc_1", "--to", "fr"}, "content doc_1 translation:fr fr"},
      {{"tessary", "--create", "doc_1"}, "content doc_1 create:report <none>"},
      {{"tessary", "--gemma"}, "gemma What is the capital of France? Answer in one sentence."},
      {{"tessary", "--gemma", "--scratch-vault", "/s"}, "gemma What is the capital of France? Answer in one sentence."},
      {{"tessary", "--gemma", "Hi"}, "gemma Hi"},
      {{"tessary", "--diarize", "doc_1", "--count", "two"}, "diarize doc_1 <none>"},
      {{"tessary", "--diarize", "doc_1", "--count", "+3"}, "diarize doc_1 3"},
      {{"tessary", "--diarize", "doc_1", "--count", "-1"}, "diarize doc_1 -1"},
      {{"tessary", "--diarize", "doc_1", "--count"}, "diarize doc_1 <none>"},
      {{"tessary", "--diar-turns", "doc_1", "--from-sec", "12", "--count", "2"}, "turns doc_1 2 12"},
      {{"tessary", "--reassign", "d", "--from-sec", "1.5", "--to-sec", "3", "--speaker-to", "Ann"},
       "reassign d 1.5 3 Ann"},
      {{"tessary", "--search", "budget"}, "search budget"},
      {{"tessary", "--meeting-file", "a.mp3"}, "meeting 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Recorder recorder;
    runHeadlessVerb(c.arguments, recorder.environment());
    ASSERT_GE(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls.end()[-2], "register");
    EXPECT_EQ(recorder.calls.back(), c.expected);
  }
}

TEST(Dispatcher, ScratchVaultFirstOnTheMainThreadWithTheTildeExpanded) {
  ::setenv("HOME", "/home/tester", 1);
  Recorder recorder;
  runHeadlessVerb({"tessary", "--search", "x", "--scratch-vault", "~/scratch"}, recorder.environment());
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"main", "scratch /home/tester/scratch", "register", "search x"}));
  EXPECT_EQ(expandingTilde("~"), "/home/tester");
  EXPECT_EQ(expandingTilde("~root/x"), "/root/x");
  EXPECT_EQ(expandingTilde("~no-such-user-here/x"), "~no-such-user-here/x");
  EXPECT_EQ(expandingTilde("a/~b"), "a/~b");
}

TEST(Dispatcher, MainThreadHandlersRunThere) {
  Recorder recorder;
  runHeadlessVerb({"tessary", "--list-templates"}, recorder.environment());
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"register", "main", "templates"}));
}

TEST(Dispatcher, NoVerbAndUnboundVerbLines) {
  OutputCapture capture;
  Recorder recorder;
  runHeadlessVerb({"tessary"}, recorder.environment());
  runHeadlessVerb({"tessary", "--facts"}, recorder.environment());
  EXPECT_TRUE(capture.err().starts_with("No known verb. Verbs: --ask, --ask-context, --autotitle, "));
  EXPECT_NE(capture.err().find("--voiceprints\n✗ --facts is not available in this build.\n"), std::string::npos);
  EXPECT_EQ(capture.out(), "");
}

TEST(Dispatcher, TheTaskShutsTheEngineDownAndStopsTheLoopAfterTheVerb) {
  Recorder recorder;
  auto environment = recorder.environment();
  environment.handlers.search = [&](const Value&) { throw std::runtime_error("slipped"); };
  OutputCapture capture;
  headlessVerbTask({"tessary", "--search", "x"}, environment);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"register", "shutdown 2.000000", "stop"}));
  EXPECT_EQ(capture.err(), "✗ slipped\n");
}

TEST(DispatcherDeathTest, CrashTestEndsInATrapOrAnUncaughtException) {
  Recorder recorder;
  EXPECT_DEATH(runHeadlessVerb({"tessary", "--crash-test"}, recorder.environment()),
               "crash-test \\(signal\\) — writing a report, then crashing on purpose");
  EXPECT_DEATH(runHeadlessVerb({"tessary", "--crash-test", "exception"}, recorder.environment()),
               "crash-test \\(exception\\)");
}

}  // namespace
}  // namespace tessary::headless
