// The graph records' JSON forms are what the graph tables store: exact texts,
// round trips, the strict/lenient decoding rules and confidence clamping.
#include "Storage/Graph/GraphRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Json/Coding.h"

namespace tessary {
namespace {

using json::decodeText;
using json::encodeText;
using Kind = json::DecodingError::Kind;

template <class T>
std::optional<json::DecodingError> decodeFailure(std::string_view text) {
  try {
    decodeText<T>(text);
  } catch (const json::DecodingError& error) {
    return error;
  }
  return std::nullopt;
}

Node personNode() {
  return Node{.id = NodeID("node_1"),
              .label = "Sarah Chen",
              .payload = Person{.aliases = {"Sarah", "S. Chen"}, .org = "Acme"},
              .confidence = Confidence(0.8),
              .status = NodeStatus::confirmed,
              .createdAt = Date::fromReferenceSeconds(10.5),
              .updatedAt = Date::fromReferenceSeconds(20)};
}

Node commitmentNode() {
  return Node{.id = NodeID("node_2"),
              .label = "Send the deck",
              .payload = Commitment{.text = "Send the deck",
                                    .owedBy = "Sarah",
                                    .owedTo = "Tom",
                                    .due = Date::fromReferenceSeconds(-86400),
                                    .done = true,
                                    .resolvedAt = Date::fromReferenceSeconds(0)},
              .confidence = Confidence::certain,
              .status = NodeStatus::unconfirmed,
              .createdAt = Date::fromReferenceSeconds(1),
              .updatedAt = Date::fromReferenceSeconds(2.25)};
}

Node factNode() {
  return Node{.id = NodeID("node_3"),
              .label = "Ships Friday",
              .payload = Fact{.text = "Ships Friday", .kind = "decision"},
              .confidence = Confidence::zero,
              .status = NodeStatus::rejected,
              .createdAt = Date::fromReferenceSeconds(3),
              .updatedAt = Date::fromReferenceSeconds(3)};
}

Edge owedByEdge() {
  return Edge{.id = EdgeID("edge_1"),
              .src = NodeID("node_2"),
              .dst = NodeID("node_1"),
              .type = EdgeType::owedBy,
              .confidence = Confidence(0.5),
              .createdAt = Date::fromReferenceSeconds(4)};
}

Provenance citation(std::optional<std::int64_t> start, std::optional<std::int64_t> end) {
  return Provenance{.id = "prov_1",
                    .refID = "node_1",
                    .refKind = Provenance::RefKind::node,
                    .segmentID = SegmentID("seg_9"),
                    .spanStart = start,
                    .spanEnd = end};
}

TEST(GraphRecordJson, ExactTextsAndRoundTrips) {
  Node withFullPerson = personNode();
  withFullPerson.payload = Person{.aliases = {}, .org = "Acme", .role = "CTO"};
  Node withFullFact = factNode();
  withFullFact.payload = Fact{.text = "Likes tea",
                              .kind = "preference",
                              .subject = "Sarah",
                              .saidAt = Date::fromReferenceSeconds(7.5)};

  const struct {
    const char* name;
    std::string encoded;
    std::string expected;
    std::function<bool(const std::string&)> roundTrips;
  } cases[] = {
      {"person node", encodeText(personNode()),
       R"({"id":"node_1","label":"Sarah Chen","payload":{"person":{"_0":{"aliases":["Sarah","S. Chen"],)"
       R"("org":"Acme"}}},"confidence":{"value":0.8},"status":"confirmed","createdAt":10.5,"updatedAt":20.0})",
       [](const std::string& t) { return decodeText<Node>(t) == personNode(); }},
      {"person with empty aliases and a role", encodeText(withFullPerson.payload),
       R"({"person":{"_0":{"aliases":[],"org":"Acme","role":"CTO"}}})",
       [&](const std::string& t) { return decodeText<NodePayload>(t) == withFullPerson.payload; }},
      {"commitment node, every field", encodeText(commitmentNode()),
       R"({"id":"node_2","label":"Send the deck","payload":{"commitment":{"_0":{"text":"Send the deck",)"
       R"("owedBy":"Sarah","owedTo":"Tom","due":-86400.0,"done":true,"resolvedAt":0.0}}},)"
       R"("confidence":{"value":1.0},"status":"unconfirmed","createdAt":1.0,"updatedAt":2.25})",
       [](const std::string& t) { return decodeText<Node>(t) == commitmentNode(); }},
      {"fact node, optional fields absent", encodeText(factNode()),
       R"({"id":"node_3","label":"Ships Friday","payload":{"fact":{"_0":{"text":"Ships Friday",)"
       R"("kind":"decision"}}},"confidence":{"value":0.0},"status":"rejected","createdAt":3.0,"updatedAt":3.0})",
       [](const std::string& t) { return decodeText<Node>(t) == factNode(); }},
      {"fact with subject and date", encodeText(withFullFact.payload),
       R"({"fact":{"_0":{"text":"Likes tea","kind":"preference","subject":"Sarah","saidAt":7.5}}})",
       [&](const std::string& t) { return decodeText<NodePayload>(t) == withFullFact.payload; }},
      {"edge with an underscored type", encodeText(owedByEdge()),
       R"({"id":"edge_1","src":"node_2","dst":"node_1","type":"owed_by","confidence":{"value":0.5},)"
       R"("createdAt":4.0})",
       [](const std::string& t) { return decodeText<Edge>(t) == owedByEdge(); }},
      {"provenance with spans", encodeText(citation(3, 17)),
       R"({"id":"prov_1","refID":"node_1","refKind":"node","segmentID":"seg_9","spanStart":3,"spanEnd":17})",
       [](const std::string& t) { return decodeText<Provenance>(t) == citation(3, 17); }},
      {"provenance without spans", encodeText(citation(std::nullopt, std::nullopt)),
       R"({"id":"prov_1","refID":"node_1","refKind":"node","segmentID":"seg_9"})",
       [](const std::string& t) {
         return decodeText<Provenance>(t) == citation(std::nullopt, std::nullopt);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoded, c.expected);
    EXPECT_TRUE(c.roundTrips(c.encoded));
  }
}

TEST(GraphRecordJson, ReadsOptionalAndUnknownKeysLeniently) {
  // Null reads as absent; unknown keys are ignored at every level, also
  // beside the payload's one case key.
  const Node node = decodeText<Node>(
      R"({"id":"node_1","label":"Sarah","extra":[1],"status":"merged","createdAt":0,"updatedAt":-5,)"
      R"("confidence":{"value":1.7,"scale":"unit"},)"
      R"("payload":{"note":"x","person":{"_0":{"aliases":["S"],"org":null,"x":1},"_1":2}}})");
  EXPECT_EQ(node.id, NodeID("node_1"));
  EXPECT_EQ(node.payload, NodePayload(Person{.aliases = {"S"}}));
  EXPECT_EQ(node.type(), NodeType::person);
  EXPECT_EQ(node.status, NodeStatus::merged);
  EXPECT_EQ(node.updatedAt, Date::fromReferenceSeconds(-5));
  // A stored confidence is taken as stored, not clamped.
  EXPECT_EQ(node.confidence.value(), 1.7);

  EXPECT_EQ(decodeText<Commitment>(R"({"text":"Send it","done":false})"), Commitment{.text = "Send it"});
  EXPECT_EQ(decodeText<Commitment>(R"({"text":"Send it","done":true,"owedBy":null,"due":null})"),
            (Commitment{.text = "Send it", .done = true}));
  EXPECT_EQ(decodeText<Person>(R"({"aliases":[]})"), Person{});
  EXPECT_EQ(
      decodeText<Provenance>(R"({"id":"p","refID":"e","refKind":"edge","segmentID":"s","spanEnd":null})"),
      (Provenance{
          .id = "p", .refID = "e", .refKind = Provenance::RefKind::edge, .segmentID = SegmentID("s")}));
}

TEST(GraphRecordJson, DecodingFailures) {
  const std::string person = R"({"person":{"_0":{"aliases":[]}}})";
  const auto nodeWith = [&](std::string_view status, std::string_view payload, std::string_view confidence) {
    return R"({"id":"n","label":"L","payload":)" + std::string(payload) + R"(,"confidence":)" +
           std::string(confidence) + R"(,"status":")" + std::string(status) +
           R"(","createdAt":1,"updatedAt":2})";
  };
  const struct {
    const char* name;
    std::optional<json::DecodingError> error;
    Kind kind;
    std::string path;
    std::string debugDescription;  // empty: not checked
  } cases[] = {
      {"person without aliases", decodeFailure<Person>("{}"), Kind::keyNotFound, "aliases", ""},
      {"aliases that are not strings", decodeFailure<Person>(R"({"aliases":[1]})"), Kind::typeMismatch,
       "aliases[0]", ""},
      {"commitment without done", decodeFailure<Commitment>(R"({"text":"x"})"), Kind::keyNotFound, "done",
       ""},
      {"commitment with null text", decodeFailure<Commitment>(R"({"text":null,"done":true})"),
       Kind::valueNotFound, "text", ""},
      {"fact without kind", decodeFailure<Fact>(R"({"text":"x"})"), Kind::keyNotFound, "kind", ""},
      {"edge type in case-name spelling",
       decodeFailure<Edge>(
           R"({"id":"e","src":"a","dst":"b","type":"owedBy","confidence":{"value":1},"createdAt":0})"),
       Kind::dataCorrupted, "type", "Cannot initialize EdgeType from invalid String value owedBy"},
      {"unknown node status", decodeFailure<Node>(nodeWith("archived", person, R"({"value":1})")),
       Kind::dataCorrupted, "status", "Cannot initialize NodeStatus from invalid String value archived"},
      {"confidence as a bare number", decodeFailure<Node>(nodeWith("confirmed", person, "0.5")),
       Kind::typeMismatch, "confidence", ""},
      {"payload with two cases",
       decodeFailure<Node>(
           nodeWith("confirmed", R"({"person":{"_0":{"aliases":[]}},"fact":{}})", "{\"value\":1}")),
       Kind::typeMismatch, "payload", "Invalid number of keys found, expected one."},
      {"empty payload", decodeFailure<NodePayload>("{}"), Kind::typeMismatch, "",
       "Invalid number of keys found, expected one."},
      {"payload case without _0", decodeFailure<NodePayload>(R"({"person":{"aliases":[]}})"),
       Kind::keyNotFound, "person._0", ""},
      {"commitment payload missing done", decodeFailure<NodePayload>(R"({"commitment":{"_0":{"text":"x"}}})"),
       Kind::keyNotFound, "commitment._0.done", ""},
      {"unknown provenance kind",
       decodeFailure<Provenance>(R"({"id":"p","refID":"r","refKind":"Node","segmentID":"s"})"),
       Kind::dataCorrupted, "refKind", ""},
      {"span with a fraction",
       decodeFailure<Provenance>(
           R"({"id":"p","refID":"r","refKind":"node","segmentID":"s","spanStart":1.5})"),
       Kind::typeMismatch, "spanStart", ""},
      {"segment id that is not a string",
       decodeFailure<Provenance>(R"({"id":"p","refID":"r","refKind":"node","segmentID":{"rawValue":"s"}})"),
       Kind::typeMismatch, "segmentID", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.error.has_value());
    EXPECT_EQ(c.error->kind(), c.kind);
    EXPECT_EQ(c.error->codingPath(), c.path);
    if (!c.debugDescription.empty()) {
      EXPECT_EQ(c.error->debugDescription(), c.debugDescription);
    }
  }
}

TEST(Confidence, ClampsOnlyWhenMadeFromANumber) {
  const struct {
    double input;
    double expected;
  } cases[] = {
      {0.8, 0.8},
      {0, 0},
      {1, 1},
      {1.7, 1},
      {-0.2, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 1},
      {-std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Confidence(c.input).value(), c.expected);
  }
  EXPECT_EQ(Confidence::zero.value(), 0.0);
  EXPECT_EQ(Confidence::certain.value(), 1.0);
  EXPECT_LT(Confidence(0.3), Confidence(0.31));
  EXPECT_EQ(Confidence(2), Confidence::certain);

  EXPECT_EQ(decodeText<Confidence>(R"({"value":-3})").value(), -3.0);
  EXPECT_EQ(encodeText(decodeText<Confidence>(R"({"value":1.7})")), R"({"value":1.7})");
}

TEST(Confidence, DescriptionHasTwoDecimals) {
  EXPECT_EQ(Confidence(0.8).description(), "0.80");
  EXPECT_EQ(Confidence(1).description(), "1.00");
  EXPECT_EQ(Confidence(0.005).description(), "0.01");
  EXPECT_EQ(Confidence::zero.description(), "0.00");
  EXPECT_EQ(decodeText<Confidence>(R"({"value":12.345})").description(), "12.35");
}

TEST(GraphEnumerations, RawValuesBothWays) {
  EXPECT_EQ(rawValue(EdgeType::owedBy), "owed_by");
  EXPECT_EQ(rawValue(EdgeType::owedTo), "owed_to");
  EXPECT_EQ(fromRawValue<EdgeType>("owed_to"), EdgeType::owedTo);
  EXPECT_EQ(fromRawValue<EdgeType>("owedTo"), std::nullopt);
  EXPECT_EQ(fromRawValue<NodeType>("Person"), std::nullopt);
  EXPECT_EQ(fromRawValue<NodeStatus>(""), std::nullopt);
  // Every case reads back from its own raw value.
  for (EdgeType t : allCases<EdgeType>()) EXPECT_EQ(fromRawValue<EdgeType>(rawValue(t)), t);
  for (NodeType t : allCases<NodeType>()) EXPECT_EQ(fromRawValue<NodeType>(rawValue(t)), t);
  for (NodeStatus s : allCases<NodeStatus>()) EXPECT_EQ(fromRawValue<NodeStatus>(rawValue(s)), s);
  for (auto k : allCases<Provenance::RefKind>()) EXPECT_EQ(fromRawValue<Provenance::RefKind>(rawValue(k)), k);
}

TEST(NodePayload, TypeFollowsTheCaseAndChangesInPlace) {
  Node node = commitmentNode();
  EXPECT_EQ(node.type(), NodeType::commitment);
  ASSERT_NE(node.payload.as<Commitment>(), nullptr);
  EXPECT_EQ(node.payload.as<Person>(), nullptr);

  const Node before = node;
  node.payload.as<Commitment>()->owedTo = std::nullopt;
  EXPECT_NE(node, before);  // copies are independent values
  EXPECT_EQ(before.payload.as<Commitment>()->owedTo, "Tom");

  node.payload = Fact{.text = "t", .kind = "detail"};
  EXPECT_EQ(node.type(), NodeType::fact);
  // Same content under another case is another payload.
  EXPECT_NE(NodePayload(Fact{.text = "x", .kind = ""}), NodePayload(Commitment{.text = "x"}));
}

}  // namespace
}  // namespace tessary
