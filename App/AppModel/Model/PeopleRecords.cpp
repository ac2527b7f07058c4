#include "App/AppModel/Model/PeopleRecords.h"

#include "Core/Json/DecodingError.h"

namespace tessary::app {
namespace {

template <class E, std::size_t N>
E caseNamed(const json::Decoder& d, const std::array<std::string_view, N>& names) {
  const std::string raw = d.string();
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == raw) return static_cast<E>(i);
  throw json::DecodingError::dataCorrupted(d.codingPath(), "unknown case \"" + raw + "\"");
}

constexpr std::array<std::string_view, 3> kSummaryOrigins = {"generated", "authored", "cleared"};
constexpr std::array<std::string_view, 2> kKinds = {"merge", "remove"};
constexpr std::array<std::string_view, 3> kPhases = {"planned", "committed", "abandoned"};

std::vector<std::string> strings(const json::Decoder& d) {
  std::vector<std::string> out;
  for (const auto& e : d.elements()) out.push_back(e.string());
  return out;
}

}  // namespace

json::Json SummaryRecord::toJson() const {
  json::Json j = json::Json::object();
  j["text"] = text;
  j["origin"] = std::string(kSummaryOrigins[static_cast<std::size_t>(origin)]);
  if (fingerprint) j["fingerprint"] = *fingerprint;
  return j;
}

SummaryRecord SummaryRecord::fromJson(const json::Decoder& d) {
  SummaryRecord r;
  r.text = d.at("text").string();
  r.origin = caseNamed<Origin>(d.at("origin"), kSummaryOrigins);
  if (auto f = d.optional("fingerprint")) r.fingerprint = f->string();
  return r;
}

SummaryMeta SummaryMeta::fromJson(const json::Decoder& d) {
  SummaryMeta m;
  m.authored = strings(d.at("authored"));
  const auto fingerprints = d.at("fingerprints");
  fingerprints.requireObject();
  for (const auto& [key, value] : fingerprints.value().items()) m.fingerprints[key] = fingerprints.at(key).string();
  m.cleared = strings(d.at("cleared"));
  return m;
}

std::string PendingPersonOp::key() const {
  return std::string(kKinds[static_cast<std::size_t>(kind)]) + "|" + from + "|" + (into ? *into : "-");
}

json::Json PendingPersonOp::toJson() const {
  json::Json j = json::Json::object();
  j["kind"] = std::string(kKinds[static_cast<std::size_t>(kind)]);
  j["phase"] = std::string(kPhases[static_cast<std::size_t>(phase)]);
  j["from"] = from;
  if (into) j["into"] = *into;
  j["fromNames"] = fromNames;
  if (intoName) j["intoName"] = *intoName;
  return j;
}

PendingPersonOp PendingPersonOp::fromJson(const json::Decoder& d) {
  PendingPersonOp op;
  op.kind = caseNamed<Kind>(d.at("kind"), kKinds);
  op.phase = caseNamed<Phase>(d.at("phase"), kPhases);
  op.from = d.at("from").string();
  if (auto into = d.optional("into")) op.into = into->string();
  op.fromNames = strings(d.at("fromNames"));
  if (auto name = d.optional("intoName")) op.intoName = name->string();
  return op;
}

}  // namespace tessary::app
