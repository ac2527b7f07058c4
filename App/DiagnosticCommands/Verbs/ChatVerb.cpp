#include "App/DiagnosticCommands/Verbs/ChatVerb.h"

#include <algorithm>

#include "App/Chat/ChatEngine.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "App/Memory/EmbeddingProvider.h"
#include "Core/Base/TessaryError.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {
namespace {

template <class... Cases>
struct Visitor : Cases... {
  using Cases::operator()...;
};
template <class... Cases>
Visitor(Cases...) -> Visitor<Cases...>;

void reportOutcome(const chat::ChatTurnOutcome& outcome) {
  std::visit(Visitor{
                 [](const chat::Completed& completed) {
                   std::string tail;
                   if (completed.degraded) tail += "[sources not verified — relevance check unavailable]\n";
                   if (!completed.citations.empty()) {
                     tail += "Sources:\n";
                     for (const auto& citation : completed.citations)
                       tail += "  " + citation.title + " — " + citation.quote + "\n";
                   }
                   if (!tail.empty()) writeOut(tail);
                 },
                 [](const chat::NoAnswer&) {},
                 [](const chat::Stopped&) { writeErr("▸ stopped\n"); },
                 [](const chat::Failed& failed) { writeErr("✗ " + failed.reason + "\n"); },
             },
             outcome);
}

}  // namespace

void runChatVerb(const Arguments& arguments, const HeadlessServices& services) {
  const auto message = optionValue("--chat", arguments);
  if (!message) {
    writeErr("usage: --chat \"<message>\" [--thread <id>] [--all-sources]\n");
    return;
  }
  const auto index = services.index();
  const auto embedder = services.embedder();
  const auto engine = services.gemma();
  if (!engine) {
    writeErr("✗ The on-device language model is not available.\n");
    return;
  }
  chat::ChatEngine chat({{*index, *embedder, *engine}, services.erasure});

  std::vector<chat::ChatThread> threads;
  try {
    threads = chat.threads();
  } catch (...) {
    writeErr("✗ Your conversations couldn’t be read: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  chat::ChatThread thread;
  services.onMain([&] {
    const Date now = services.now();
    thread = chat::ChatThread{newUUIDText(LetterCase::upper), "New chat", now, now};
  });
  bool createThread = true;
  if (const auto wanted = optionValue("--thread", arguments)) {
    const auto found = std::find_if(threads.begin(), threads.end(), [&](const auto& t) { return t.id == *wanted; });
    if (found != threads.end()) {
      thread = *found;
      createThread = false;
    } else {
      writeErr("▸ Thread " + *wanted + " not found — starting a new one.\n");
    }
  }
  const bool allSources = std::find(arguments.begin(), arguments.end(), "--all-sources") != arguments.end();
  const auto scope = allSources ? ChatSourceScope::withDictations() : ChatSourceScope::defaultScope();

  writeErr("▸ Chatting with your memory on-device…\n");
  writeOut("\nYou: " + *message + "\nTessary: ");
  try {
    const auto outcome = chat.ask(thread, createThread, *message, scope, [](const std::string& piece) { writeOut(piece); });
    writeOut("\n");
    reportOutcome(outcome);
  } catch (...) {
    writeErr("✗ " + plainDescription(std::current_exception()) + "\n");
  }
  writeOut("thread: " + thread.id + "\n");
}

}  // namespace tessary::headless
