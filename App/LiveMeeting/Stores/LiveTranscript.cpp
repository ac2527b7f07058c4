#include "App/LiveMeeting/Stores/LiveTranscript.h"

namespace tessary::live {

json::Json LiveTranscript::Utterance::toJson() const { return json::Json{{"start", start}, {"text", text}}; }

LiveTranscript::Utterance LiveTranscript::Utterance::fromJson(const json::Decoder& decoder) {
  return {decoder.at("start").number(), decoder.at("text").string()};
}

std::string LiveTranscript::Channel::text() const {
  std::string joined;
  auto add = [&](const std::vector<Utterance>& utterances) {
    for (const auto& utterance : utterances) {
      if (utterance.text.empty()) continue;
      if (!joined.empty()) joined += ' ';
      joined += utterance.text;
    }
  };
  add(committed);
  add(provisional);
  return joined;
}

json::Json LiveTranscript::Channel::toJson() const {
  json::Json object{{"incorporated", incorporated}};
  auto list = [](const std::vector<Utterance>& utterances) {
    json::Json array = json::Json::array();
    for (const auto& utterance : utterances) array.push_back(utterance.toJson());
    return array;
  };
  object["committed"] = list(committed);
  object["provisional"] = list(provisional);
  if (completedWindows) object["completedWindows"] = *completedWindows;
  return object;
}

LiveTranscript::Channel LiveTranscript::Channel::fromJson(const json::Decoder& decoder) {
  Channel channel;
  channel.incorporated = decoder.at("incorporated").int64();
  for (const auto& element : decoder.at("committed").elements()) channel.committed.push_back(Utterance::fromJson(element));
  for (const auto& element : decoder.at("provisional").elements()) {
    channel.provisional.push_back(Utterance::fromJson(element));
  }
  if (auto windows = decoder.optional("completedWindows")) channel.completedWindows = windows->int64();
  return channel;
}

json::Json LiveTranscript::toJson() const {
  json::Json object{{"sessionID", sessionID}};
  json::Json map = json::Json::object();
  for (const auto& [name, channel] : channels) map[name] = channel.toJson();
  object["channels"] = map;
  if (vocabularyIdentity) object["vocabularyIdentity"] = *vocabularyIdentity;
  return object;
}

LiveTranscript LiveTranscript::fromJson(const json::Decoder& decoder) {
  LiveTranscript transcript;
  transcript.sessionID = decoder.at("sessionID").string();
  const json::Decoder channels = decoder.at("channels");
  channels.requireObject();
  for (const auto& [name, value] : channels.value().items()) {
    transcript.channels.emplace(name, Channel::fromJson(channels.at(name)));
  }
  if (auto identity = decoder.optional("vocabularyIdentity")) transcript.vocabularyIdentity = identity->string();
  return transcript;
}

}  // namespace tessary::live
