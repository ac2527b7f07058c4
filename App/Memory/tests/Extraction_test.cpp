// Meeting extraction: the transcript lines and chunks the model sees, both
// prompts, and the plan written into a real index file under its guards.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "App/Memory/Extraction.h"
#include "App/Memory/ExtractionWrite.h"
#include "Core/Base/TessaryError.h"
#include "Core/Json/Coding.h"
#include "Core/tests/TestSupport/SourcePath.h"
#include "MemoryLibraryFixture.h"
#include "ScriptedEngine.h"

namespace tessary::memory {
namespace {

using testing::ScriptedEngine;

const Date kMeetingDay = Date::fromReferenceSeconds(800'000'000);  // 2026-05-08
const Date kNow = Date::fromReferenceSeconds(800'100'000);

Segment segment(std::int64_t idx, const std::string& text, std::optional<std::string> speaker = std::nullopt,
                const std::string& document = "doc_1") {
  return Segment{.id = SegmentID(document + "_s" + std::to_string(idx)),
                 .documentID = DocumentID(document),
                 .idx = idx,
                 .speaker = std::move(speaker),
                 .text = text};
}

std::string words(std::size_t count, const std::string& word = "w") {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i ? " " : "") + word;
  return out;
}

std::string golden(const std::string& name) {
  std::ifstream in(tessary::testing::sourceRoot() / "App/Memory/tests/golden" / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ExtractionTextTest, BlankSegmentsKeepTheirPositionsAndOnlyTheSegmentBeforeMerges) {
  const std::vector<Segment> segments = {
      segment(0, " Hello ", "Ann"), segment(1, "  ", "Bo"), segment(2, "Again", "Ann"),
      segment(3, "\n", "Ann"),      segment(4, "same", "Ann"), segment(5, "one"),
      segment(6, "two"),            segment(7, "Bo talks", " Bo ")};
  EXPECT_EQ(transcriptLines(segments),
            (std::vector<std::string>{"[0] Ann: Hello", "[2] Ann: Again same", "[5] one two", "[7]  Bo : Bo talks"}));
  EXPECT_TRUE(transcriptLines({segment(0, " "), segment(1, "\t")}).empty());

  EXPECT_EQ(splitWords(" a  b\nc\td "), (std::vector<std::string>{"a", "b", "c\td"}));
  const auto chunks = extractionChunks({words(700), words(600), words(10)});
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].size(), 2u);
  EXPECT_EQ(chunks[1].size(), 1u);
  EXPECT_EQ(extractionChunks({words(1200), "x"}).size(), 2u);
  EXPECT_TRUE(extractionChunks({}).empty());

  EXPECT_EQ(attendeeLine({" ", ""}), "");
  EXPECT_TRUE(attendeeLine({" Ann ", "", "Bo"}).ends_with("in the transcript): Ann, Bo"));
}

TEST(ExtractionTextTest, ActionItemsAreTrimmedAndKeptOnceIgnoringCase) {
  std::vector<std::string> items, seen;
  collectActionItems("NONE", items, seen);
  collectActionItems("none\n \n", items, seen);
  collectActionItems("- Send deck\n\n  none \n1. Call Bo  \n", items, seen);
  collectActionItems("- SEND DECK\nbook room", items, seen);
  EXPECT_EQ(items, (std::vector<std::string>{"- Send deck", "1. Call Bo", "book room"}));
}

// Sends one piece, then fails.
class BreakingEngine final : public inference::LanguageEngine {
 public:
  TextPieces generate(const inference::Prompt&, const inference::GenOptions&) override {
    auto channel = Channel<std::string>::make();
    channel->send("- Send the deck");
    channel->finish(std::make_exception_ptr(std::runtime_error("stream broke")));
    return channel;
  }
  void generateStructured(const inference::Prompt&, const inference::JSONSchema&,
                          const inference::StructuredTarget&) override {}
};

TEST(ExtractionTextTest, AListingKeepsNothingOfABrokenStreamAndTrimsBlankReplies) {
  BreakingEngine breaking;
  EXPECT_EQ(listActionItems(breaking, {"[0] hi"}, ""), "");
  ScriptedEngine blank{[](const inference::Prompt&) { return std::string(" \n\n\t\n"); }};
  EXPECT_EQ(listActionItems(blank, {"[0] hi"}, ""), "");
}

TEST(ExtractionTextTest, TheAnswerDecodesOnlyWhenWhole) {
  const Extracted ok = json::decodeText<Extracted>(
      R"({"people":[{"name":"Ann","role":null}],"commitments":[{"text":"t","segment":2,"extra":1}]})");
  EXPECT_TRUE(ok.facts.empty());
  EXPECT_TRUE(json::decodeText<Extracted>(R"({"people":[],"commitments":[],"facts":null})").facts.empty());
  EXPECT_EQ(ok.commitments[0].segment, 2);
  EXPECT_EQ(ok.people[0].role, std::nullopt);
  for (const char* bad : {R"({"commitments":[]})", R"({"people":[]})",
                          R"({"people":[],"commitments":[{"text":"t","segment":3.5}]})",
                          R"({"people":[],"commitments":[{"text":"t","segment":"3"}]})",
                          R"({"people":[{"role":"x"}],"commitments":[]})"}) {
    EXPECT_ANY_THROW(json::decodeText<Extracted>(bad)) << bad;
  }
  EXPECT_EQ(std::string(kStructuredSchema).size(), 220u);
}

class ExtractionTest : public testing::MemoryLibrary {
 protected:
  void SetUp() override {
    MemoryLibrary::SetUp();
    addDocument("doc_1", kMeetingDay.sinceReference);
    index().insert({segment(0, "Hi, Ann here.", "Ann"), segment(1, "Bo: I'll send the deck by Friday.", "Bo"),
                    segment(2, "We chose the syndicate route for the budget approval.", "Ann")});
  }
  void TearDown() override {
    IndexDatabase::clearFaultInjector();
    MemoryLibrary::TearDown();
  }

  ExtractionResult run(const std::string& answer, const std::vector<std::string>& attendees = {},
                       const std::string& document = "doc_1") {
    engine.structured = [answer](const inference::Prompt&) { return answer; };
    return extract(sources(), DocumentID(document), attendees);
  }
  ExtractionSources sources() {
    return ExtractionSources{index(), engine, PlanCalendar{"UTC", "en_US"}, [] { return kNow; }, contextTokens};
  }

  std::vector<Node> nodesOf(NodeType type, std::optional<NodeStatus> status = NodeStatus::confirmed) {
    std::vector<Node> out;
    for (const Node& n : index().allNodes()) {
      if (n.type() == type && (!status || n.status == *status)) out.push_back(n);
    }
    return out;
  }
  std::vector<std::string> citedSegments(const NodeID& id) {
    std::vector<std::string> out;
    for (const Provenance& p : index().allProvenance()) {
      if (p.refID == id.rawValue()) out.push_back(p.segmentID.rawValue());
    }
    std::ranges::sort(out);
    return out;
  }
  std::optional<Node> labelled(NodeType type, const std::string& label) {
    for (const Node& n : nodesOf(type, std::nullopt)) {
      if (n.label == label) return n;
    }
    return std::nullopt;
  }
  void addNode(const std::string& id, NodePayload payload, const std::string& label, double confidence = 0.8,
               NodeStatus status = NodeStatus::confirmed, Date createdAt = Date::fromReferenceSeconds(1)) {
    index().upsert(Node{.id = NodeID(id), .label = label, .payload = std::move(payload), .confidence = Confidence(confidence),
                        .status = status, .createdAt = createdAt, .updatedAt = createdAt});
  }
  void cite(const std::string& row, const std::string& node, const std::string& segmentID) {
    index().insert(Provenance{.id = row, .refID = node, .refKind = Provenance::RefKind::node, .segmentID = SegmentID(segmentID)});
  }

  ScriptedEngine engine{[](const inference::Prompt&) { return std::string("- Bo sends the deck"); }};
  std::int64_t contextTokens = 16384;
};

TEST_F(ExtractionTest, BothPromptsAreTheGoldenOnesAndTheFirstPassMayFail) {
  run(R"({"people":[],"commitments":[]})", {" Ann ", "", "Bo"});
  ASSERT_EQ(engine.prompts.size(), 1u);
  EXPECT_EQ(engine.prompts[0].user, golden("extract_first_user.txt"));
  EXPECT_EQ(*engine.prompts[0].system, golden("extract_first_system.txt"));
  EXPECT_EQ(engine.options[0], (inference::GenOptions{.temperature = 0.3, .maxTokens = 2048, .denseOnly = true}));
  ASSERT_EQ(engine.structuredPrompts.size(), 1u);
  EXPECT_EQ(engine.structuredPrompts[0].user, golden("extract_second_user.txt"));
  EXPECT_EQ(*engine.structuredPrompts[0].system, kStructuredSystemPrompt);
  EXPECT_EQ(engine.schemas[0].raw, kStructuredSchema);

  // A failed listing adds nothing and the run goes on.
  ScriptedEngine failing{[](const inference::Prompt&) -> std::string { throw std::runtime_error("model gone"); }};
  failing.structured = [](const inference::Prompt&) { return std::string(R"({"people":[],"commitments":[]})"); };
  extract({index(), failing, PlanCalendar{"UTC", "en_US"}, [] { return kNow; }}, DocumentID("doc_1"), {});
  EXPECT_NE(failing.structuredPrompts[0].user.find("\n\nACTION ITEMS:\n(none listed — extract directly from the transcript)\n\nTRANSCRIPT:\n[0] Ann:"),
            std::string::npos);
}

TEST_F(ExtractionTest, RefusesWhatCannotBeExtractedWithoutAskingTheModel) {
  addDocument("doc_blank", 10);
  index().insert({segment(0, "  ", std::nullopt, "doc_blank")});
  EXPECT_EQ(
      [&] {
        try {
          run("{}", {}, "doc_blank");
        } catch (const TessaryError& e) {
          return e.message();
        }
        return std::string();
      }(),
      "No transcript to extract from");
  EXPECT_THROW(run("{}", {}, "doc_missing"), IndexDatabase::StaleWrite);
  EXPECT_TRUE(engine.prompts.empty());
  // An undecodable answer fails the run and writes nothing.
  EXPECT_ANY_THROW(run(R"({"people":[{"name":"Ann"}]})"));
  EXPECT_TRUE(index().allNodes().empty());
}

constexpr const char* kAnswer = R"({
  "people":[{"name":"Ann","role":"Host"},{"name":"Bo and Cy","role":"Eng"},{"name":"Zed"},{"name":" "}],
  "commitments":[
    {"text":" Send the deck ","owed_by":"Bo and Cy","owed_to":"Ann","due":"friday","segment":1},
    {"text":"send the deck","owed_by":"bo and cy","owed_to":"ann","due":"friday","segment":2},
    {"text":"Book a room"},
    {"text":"Nowhere","segment":3},
    {"text":"  "}],
  "facts":[
    {"text":"We chose the syndicate route","kind":"Decision ","subject":"Ann","segment":2},
    {"text":"Budget is tight","kind":"opinion","subject":"  ","segment":-1}]
})";

TEST_F(ExtractionTest, WritesPeopleCommitmentsFactsEdgesAndTheirSegments) {
  std::vector<std::string> heard;
  const auto token = observeExtractions([&](const DocumentID& id) { heard.push_back(id.rawValue()); });
  const ExtractionResult result = run(kAnswer);
  EXPECT_EQ(result.people, (std::vector<std::string>{"Ann", "Bo", "Cy", "Zed"}));  // the blank name splits into none
  EXPECT_EQ(result.commitments, 3);  // the repeat matched by key
  EXPECT_EQ(result.edges, 3 + 1);   // two owed-by and one owed-to edge, one about edge
  EXPECT_EQ(result.facts, 2);
  EXPECT_EQ(heard, std::vector<std::string>{"doc_1"});

  const Node deck = *labelled(NodeType::commitment, "Send the deck");
  EXPECT_EQ(citedSegments(deck.id), (std::vector<std::string>{"doc_1_s1", "doc_1_s2"}));
  EXPECT_TRUE(deck.payload.as<Commitment>()->due.has_value());
  EXPECT_EQ(deck.payload.as<Commitment>()->owedBy, "Bo and Cy");
  EXPECT_EQ(deck.confidence, Confidence(0.8));
  EXPECT_EQ(citedSegments(labelled(NodeType::commitment, "Book a room")->id), std::vector<std::string>{"doc_1_s0"});
  EXPECT_TRUE(citedSegments(labelled(NodeType::commitment, "Nowhere")->id).empty());

  const Node route = *labelled(NodeType::fact, "We chose the syndicate route");
  EXPECT_EQ(route.payload.as<Fact>()->kind, "decision");
  EXPECT_EQ(route.payload.as<Fact>()->saidAt, kMeetingDay);
  EXPECT_EQ(labelled(NodeType::fact, "Budget is tight")->payload.as<Fact>()->kind, "detail");
  EXPECT_EQ(labelled(NodeType::fact, "Budget is tight")->payload.as<Fact>()->subject, std::nullopt);

  // People: listed ones created (Zed too, cited nowhere), roles only for single names.
  const Node ann = *labelled(NodeType::person, "Ann");
  EXPECT_EQ(ann.payload.as<Person>()->role, "Host");
  EXPECT_EQ(ann.confidence, Confidence(0.85));
  EXPECT_EQ(labelled(NodeType::person, "Bo")->payload.as<Person>()->role, std::nullopt);
  EXPECT_TRUE(citedSegments(labelled(NodeType::person, "Zed")->id).empty());
  EXPECT_EQ(citedSegments(ann.id), (std::vector<std::string>{"doc_1_s0", "doc_1_s2"}));
  EXPECT_EQ(citedSegments(labelled(NodeType::person, "Bo")->id), std::vector<std::string>{"doc_1_s1"});
  EXPECT_EQ(nodesOf(NodeType::person).size(), 4u);

  std::map<std::string, int> edgeTypes;
  for (const Edge& e : index().allEdges()) ++edgeTypes[std::string(rawValue(e.type))];
  EXPECT_EQ(edgeTypes, (std::map<std::string, int>{{"about", 1}, {"owed_by", 2}, {"owed_to", 1}}));
}

TEST_F(ExtractionTest, RunningAgainReplacesThisDocumentsItemsAndKeepsPeopleAndMentions) {
  run(kAnswer);
  const auto people = nodesOf(NodeType::person);
  const auto firstDeck = labelled(NodeType::commitment, "Send the deck")->id;
  const std::size_t provenanceRows = index().allProvenance().size();
  run(kAnswer);
  EXPECT_EQ(nodesOf(NodeType::commitment).size(), 3u);
  EXPECT_EQ(nodesOf(NodeType::fact).size(), 2u);
  EXPECT_NE(labelled(NodeType::commitment, "Send the deck")->id, firstDeck);
  EXPECT_EQ(nodesOf(NodeType::person), people);
  EXPECT_EQ(index().allProvenance().size(), provenanceRows);
}

TEST_F(ExtractionTest, RetiresOnlyMachineMadeItemsCitedHereAndMatchesKeptOnes) {
  addDocument("doc_2", 5);
  index().insert({segment(0, "other", std::nullopt, "doc_2")});
  addNode("node_here", Fact{.text = "Old here", .kind = "detail"}, "Old here");
  cite("p_here", "node_here", "doc_1_s0");
  addNode("node_both", Fact{.text = "Shared", .kind = "detail"}, "Shared");
  cite("p_both1", "node_both", "doc_1_s1");
  cite("p_both2", "node_both", "doc_2_s0");
  addNode("node_bare", Fact{.text = "Without rows", .kind = "detail"}, "Without rows");  // kept
  addNode("node_done", Commitment{.text = "Finished", .done = true}, "Finished");
  cite("p_done", "node_done", "doc_1_s0");
  addNode("node_user", Commitment{.text = "Typed by hand"}, "Typed by hand", 1.0);
  cite("p_user", "node_user", "doc_1_s0");
  addNode("node_rejected", Commitment{.text = "Book a room"}, "Book a room", 0.8, NodeStatus::rejected);
  cite("p_rejected", "node_rejected", "doc_1_s2");

  const ExtractionResult result = run(kAnswer);
  std::set<std::string> ids;
  for (const Node& n : index().allNodes()) ids.insert(n.id.rawValue());
  EXPECT_FALSE(ids.contains("node_here"));
  for (const char* kept : {"node_both", "node_bare", "node_done", "node_user", "node_rejected"})
    EXPECT_TRUE(ids.contains(kept)) << kept;
  EXPECT_EQ(citedSegments(NodeID("node_both")), std::vector<std::string>{"doc_2_s0"});
  // The rejected one is matched by key: no new node, one more citation.
  EXPECT_EQ(result.commitments, 2);
  EXPECT_EQ(citedSegments(NodeID("node_rejected")), (std::vector<std::string>{"doc_1_s0", "doc_1_s2"}));
}

TEST_F(ExtractionTest, ANewFactSupersedesASimilarOneOfTheSameKindAndSubject) {
  const Date earlier = Date::fromReferenceSeconds(700'000'000);
  const Date later = Date::fromReferenceSeconds(900'000'000);
  addNode("node_40", Fact{.text = "Budget approved march", .kind = "decision", .subject = "Q3", .saidAt = earlier}, "a");
  addNode("node_33", Fact{.text = "Budget march", .kind = "decision", .subject = "Q4", .saidAt = earlier}, "b");
  addNode("node_newer", Fact{.text = "Hiring paused london", .kind = "detail", .saidAt = later}, "c");
  run(R"({"people":[],"commitments":[],"facts":[
    {"text":"Budget approved april june","kind":"decision","subject":"q3"},
    {"text":"Budget april","kind":"decision","subject":"Q4"},
    {"text":"Hiring paused paris","kind":"detail"}]})");

  EXPECT_EQ(index().node(NodeID("node_40"))->status, NodeStatus::merged);     // 2 of 5 shared
  EXPECT_EQ(index().node(NodeID("node_40"))->updatedAt, kNow);
  EXPECT_EQ(index().node(NodeID("node_33"))->status, NodeStatus::confirmed);  // 1 of 3
  // The stored statement is newer than this meeting: the new one is the older one.
  EXPECT_EQ(index().node(NodeID("node_newer"))->status, NodeStatus::confirmed);
  EXPECT_EQ(labelled(NodeType::fact, "Hiring paused paris")->status, NodeStatus::merged);
  EXPECT_EQ(labelled(NodeType::fact, "Budget approved april june")->status, NodeStatus::confirmed);
}

TEST_F(ExtractionTest, ATranscriptChangedDuringTheRunWritesNothing) {
  engine.structured = [&](const inference::Prompt&) {
    index().insert({segment(3, "late words")});
    return std::string(kAnswer);
  };
  EXPECT_THROW(extract(sources(), DocumentID("doc_1"), {}), IndexDatabase::StaleWrite);
  EXPECT_TRUE(index().allNodes().empty());
}

TEST_F(ExtractionTest, AGraphChangeBetweenItsReadsAndItsWriteIsKept) {
  run(kAnswer);
  const NodeID deck = labelled(NodeType::commitment, "Send the deck")->id;
  // The user marks the deck done while the second run reads the graph.
  bool changed = false;
  IndexDatabase::setFaultInjector([&](std::string_view step, const std::filesystem::path&) {
    if (step != "allProvenance" || changed) return;
    changed = true;
    IndexDatabase other(folder() / "index.sqlite");
    other.mutateNode(deck, [](Node& n) { n.payload.as<Commitment>()->done = true; });
  });
  const ExtractionResult result = run(kAnswer);
  ASSERT_TRUE(changed);
  const auto kept = index().node(deck);
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->payload.as<Commitment>()->done);
  // The deck matched the done one, "Nowhere" (cited nowhere) was kept and matched.
  EXPECT_EQ(result.commitments, 1);
}

TEST_F(ExtractionTest, ALongTranscriptIsAnsweredInGroupsWithAbsoluteLineNumbers) {
  addDocument("doc_long", 10);
  std::vector<Segment> long_;
  for (int i = 0; i < 6; ++i) long_.push_back(segment(i, words(700, "talk"), i % 2 ? "Bo" : "Ann", "doc_long"));
  index().insert(long_);
  contextTokens = 2048 + 2600;
  int call = 0;
  engine.structured = [&](const inference::Prompt&) {
    ++call;
    return "{\"people\":[],\"commitments\":[{\"text\":\"item " + std::to_string(call) + "\",\"segment\":" +
           std::to_string(call * 2) + "}]}";
  };
  const ExtractionResult result = extract(sources(), DocumentID("doc_long"), {});
  ASSERT_EQ(engine.prompts.size(), 3u);  // two lines per chunk
  ASSERT_GE(engine.structuredPrompts.size(), 2u);
  EXPECT_EQ(result.commitments, static_cast<int>(engine.structuredPrompts.size()));
  const std::string& second = engine.structuredPrompts[1].user;
  EXPECT_EQ(second.find("[0] "), std::string::npos);
  EXPECT_NE(second.find("\n[2] Ann: talk talk"), std::string::npos);
  EXPECT_NE(second.find("\n[3] Bo: talk"), std::string::npos);
  EXPECT_EQ(citedSegments(labelled(NodeType::commitment, "item 2")->id), std::vector<std::string>{"doc_long_s4"});
}

}  // namespace
}  // namespace tessary::memory
