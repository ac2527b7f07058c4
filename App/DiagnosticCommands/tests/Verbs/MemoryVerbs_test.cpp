#include "App/DiagnosticCommands/Verbs/MemoryVerbs.h"

#include <regex>

#include "App/Chat/ChatEngine.h"
#include "App/DiagnosticCommands/Verbs/ChatVerb.h"
#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "App/DiagnosticCommands/Verbs/ReindexMemoryVerb.h"
#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/MemoryIndexer.h"
#include "Platform/Preferences/PreferencesFile.h"
#include "VerbFixture.h"

namespace tessary::headless::testing {
namespace {

// The temporary library indexed for real: turn, chunk and representation rows
// with the classic embedder, as the application indexes without the encoder.
class MemoryVerbs : public VerbFixture {
 protected:
  void SetUp() override {
    VerbFixture::SetUp();
    useRealIndexing();
    // The rerank keeps the first excerpt; every other request gets the answer pieces.
    engine->script = [this](const inference::Prompt& prompt) {
      if (prompt.user.ends_with("\nAnswer:")) return std::vector<std::string>{rerankReply};
      return engine->pieces;
    };
  }

  DocumentID importBudget() {
    const auto file = writeText("Budget review.txt", "The Lisbon budget is forty thousand euros.\n");
    return *resolveDocumentArgumentByLines(file.string(), services);
  }

  std::string rerankReply = "1";
};

std::string maskedThread(std::string text) {
  return std::regex_replace(text, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"), "<THREAD>");
}

TEST_F(MemoryVerbs, AskAnswersWithTheSourcesItCites) {
  importBudget();
  engine->pieces = {"Forty thousand ", "euros [1]."};
  {
    OutputCapture capture;
    runAsk(std::string("What is the Lisbon budget?"), services);
    EXPECT_EQ(capture.err(), "▸ Answering from your memory on-device…\n");
    EXPECT_EQ(capture.out(),
              "\nQ: What is the Lisbon budget?\nA: Forty thousand euros [1].\n"
              "Sources:\n  Budget review — The Lisbon budget is forty thousand euros.\n");
  }
  // No bracketed number: no sources. A rerank that cannot be read: the warning first.
  engine->pieces = {"About forty thousand."};
  rerankReply = "unreadable";
  OutputCapture capture;
  runAsk(std::string("What is the Lisbon budget?"), services);
  EXPECT_EQ(capture.out(),
            "[sources not verified — relevance check unavailable]\n"
            "\nQ: What is the Lisbon budget?\nA: About forty thousand.\n");
}

TEST_F(MemoryVerbs, AskStopsAtAFailedStreamAndRefusesNoQuestion) {
  importBudget();
  // The engine fails every request, the rerank's too.
  engine->pieces = {"Forty"};
  engine->failure = "The model stopped.";
  {
    OutputCapture capture;
    runAsk(std::string("What is the Lisbon budget?"), services);
    EXPECT_EQ(capture.out(),
              "[sources not verified — relevance check unavailable]\n\nQ: What is the Lisbon budget?\nA: Forty");
    EXPECT_EQ(capture.err(), "▸ Answering from your memory on-device…\n✗ Unsupported: The model stopped.\n");
  }
  OutputCapture capture;
  runAsk(std::nullopt, services);
  runAskContext(std::nullopt, services);
  runAskContext(std::string(), services);
  EXPECT_EQ(capture.err(),
            "usage: --ask \"<question>\"\nusage: --ask-context \"<question>\"\nusage: --ask-context \"<question>\"\n");
  EXPECT_EQ(capture.out(), "");
}

TEST_F(MemoryVerbs, AskContextListsTheGrounding) {
  importBudget();
  OutputCapture capture;
  runAskContext(std::string("What is the Lisbon budget?"), services);
  EXPECT_EQ(capture.err(), "");
  const std::string out = capture.out();
  EXPECT_TRUE(out.starts_with("--- summaries in context (0) ---\n--- facts in context (0) ---\n"
                              "--- turns in context (1) ---\n[1] "))
      << out;
  EXPECT_NE(out.find("The Lisbon budget is forty thousand euros.\n"), std::string::npos) << out;
}

TEST_F(MemoryVerbs, ExtractResolvesItsArgumentAndReportsTheGraph) {
  std::vector<std::string> extracted;
  services.extractMemory = [&](const DocumentID& id) {
    extracted.push_back(id.rawValue());
    return MemoryExtraction{{"Ana", "Bo"}, 2, 1};
  };
  const auto file = writeText("Standup.txt", "\nAna will send the deck.\n\n  \nBo owes Ana the numbers.\n\nDone.\n");
  {
    OutputCapture capture;
    runExtract(file.string(), services);
    ASSERT_EQ(extracted.size(), 1u);
    const DocumentID id(extracted[0]);
    EXPECT_EQ(services.index()->segments(id).size(), 3u);
    EXPECT_EQ(services.index()->document(id)->title, "Standup");
    EXPECT_EQ(capture.err(), "▸ Extracting people + commitments into the graph on-device…\n");
    EXPECT_EQ(capture.out(), "\n--- extracted to graph (doc " + id.rawValue() +
                                 ") ---\npeople: Ana, Bo\nnew commitments: 2  owed-edges: 1\n"
                                 "graph total: 0 people, 0 commitments\n--- end ---\n");
  }
  // A stored id imports nothing; nobody found leaves the people line bare.
  services.extractMemory = [&](const DocumentID& id) {
    extracted.push_back(id.rawValue());
    return MemoryExtraction{};
  };
  {
    OutputCapture capture;
    runExtract(extracted[0], services);
    EXPECT_EQ(extracted.at(1), extracted[0]);
    EXPECT_NE(capture.out().find("\npeople: \nnew commitments: 0  owed-edges: 0\n"), std::string::npos);
  }
  EXPECT_EQ(services.index()->allDocumentIDs().size(), 1u);

  services.extractMemory = [](const DocumentID&) -> MemoryExtraction { throw std::runtime_error("No transcript."); };
  OutputCapture capture;
  runExtract(std::nullopt, services);
  runExtract(writeText("blank.txt", "\n \n").string(), services);
  runExtract(std::string("doc_unknown"), services);
  runExtract(extracted[0], services);
  EXPECT_EQ(capture.err(),
            "usage: --extract <docID|transcript-file>\nusage: --extract <docID|transcript-file>\n"
            "usage: --extract <docID|transcript-file>\n"
            "▸ Extracting people + commitments into the graph on-device…\n✗ extraction failed: No transcript.\n");
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(services.index()->allDocumentIDs().size(), 1u);
}

TEST_F(MemoryVerbs, ChatContinuesTheThreadItPrints) {
  importBudget();
  engine->pieces = {"Forty thousand euros [1]."};
  std::string thread;
  {
    OutputCapture capture;
    runChatVerb({"tessary", "--chat", " What is the Lisbon budget? "}, services);
    EXPECT_EQ(capture.err(), "▸ Chatting with your memory on-device…\n");
    const std::string out = capture.out();
    EXPECT_EQ(maskedThread(out),
              "\nYou:  What is the Lisbon budget? \nTessary: Forty thousand euros [1].\n"
              "Sources:\n  Budget review — The Lisbon budget is forty thousand euros.\nthread: <THREAD>\n");
    thread = out.substr(out.rfind("thread: ") + 8, 36);
  }
  {
    OutputCapture capture;
    runChatVerb({"tessary", "--chat", "And in dollars?", "--thread", thread, "--all-sources"}, services);
    EXPECT_EQ(capture.err(), "▸ Chatting with your memory on-device…\n");
    EXPECT_TRUE(capture.out().ends_with("thread: " + thread + "\n")) << capture.out();
  }
  chat::ChatEngine store({{*services.index(), *services.embedder(), *engine}, services.erasure});
  ASSERT_EQ(store.threads().size(), 1u);
  EXPECT_EQ(store.messages(thread).size(), 4u);

  OutputCapture capture;
  runChatVerb({"tessary", "--chat", "Anything?", "--thread", "NOPE"}, services);
  EXPECT_EQ(capture.err(), "▸ Thread NOPE not found — starting a new one.\n▸ Chatting with your memory on-device…\n");
  const std::string out = capture.out();
  EXPECT_EQ(out.find("thread: NOPE"), std::string::npos);
  EXPECT_EQ(store.threads().size(), 2u);
}

TEST_F(MemoryVerbs, ChatWithNothingToGroundOnGivesTheFixedReply) {
  OutputCapture capture;
  runChatVerb({"tessary", "--chat", "Who called?"}, services);
  runChatVerb({"tessary", "--chat"}, services);
  EXPECT_EQ(maskedThread(capture.out()),
            "\nYou: Who called?\nTessary: Nothing in your memory matches that. Try recording or importing something, "
            "then ask again.\nthread: <THREAD>\n");
  EXPECT_EQ(capture.err(), "▸ Chatting with your memory on-device…\n"
                           "usage: --chat \"<message>\" [--thread <id>] [--all-sources]\n");
}

TEST_F(MemoryVerbs, ReindexMemoryBuildsTheTurnIndexAndCountsIt) {
  const std::string empty =
      "\n--- turn index ---\ndocuments with turns : 0 / 0\ntotal turns          : 0\n"
      "turns with embedding : 0\n--- end ---\n… no turns (no documents with segments to index).\n";
  for (const Arguments& arguments : {Arguments{"tessary", "--reindex-memory"},
                                     Arguments{"tessary", "--force", "--reindex-memory"}}) {
    OutputCapture capture;
    runReindexMemoryVerb(arguments, services);
    EXPECT_EQ(capture.out(), empty);
  }

  // Imported without indexing; a document without segments counts only in the total.
  services.indexDocument = [](const DocumentID&) {};
  importBudget();
  services.index()->upsert(Document{.id = DocumentID("doc_empty"), .kind = DocumentKind::meeting,
                                    .source = CaptureSource::live, .title = "Empty", .lang = {},
                                    .createdAt = Date{700'000'000}, .updatedAt = Date{700'000'000},
                                    .contentHash = ""});
  const std::string populated =
      "\n--- turn index ---\ndocuments with turns : 1 / 2\ntotal turns          : 1\n"
      "turns with embedding : 1\n--- end ---\n✓ PASS — turn index populated.\n";
  {
    OutputCapture capture;
    runReindexMemoryVerb({"tessary", "--reindex-memory"}, services);
    EXPECT_EQ(capture.err(), "▸ Building the contextual turn-level memory index…\n");
    EXPECT_EQ(capture.out(), populated);
  }
  std::vector<std::string> forced;
  services.indexDocument = [&](const DocumentID& id) { forced.push_back(id.rawValue()); };
  OutputCapture capture;
  runReindexMemoryVerb({"tessary", "--reindex-memory", "--force"}, services);
  EXPECT_EQ(capture.err(), "▸ Building the contextual turn-level memory index (force-rebuild all)…\n");
  EXPECT_EQ(capture.out(), populated);
  EXPECT_EQ(forced.size(), 2u);
}

}  // namespace
}  // namespace tessary::headless::testing
