#include "Gemma4/Training/AdapterConfiguration.h"

#include <charconv>
#include <cstdlib>

namespace tessary::gemma4 {

std::string shortestFloatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

json::Json AdapterConfiguration::toJson() const {
  json::Json parameters = json::Json::object();
  parameters["rank"] = rank;
  // Written as the float's shortest text, so 0.1 reads 0.1 and not 0.10000000149011612.
  parameters["scale"] = std::strtod(shortestFloatText(scale).c_str(), nullptr);
  if (keys) parameters["keys"] = *keys;
  json::Json out = json::Json::object();
  out["num_layers"] = numLayers;
  out["fine_tune_type"] = fineTuneType == AdapterType::dora ? "dora" : "lora";
  out["lora_parameters"] = parameters;
  return out;
}

AdapterConfiguration AdapterConfiguration::fromJson(const json::Decoder& decoder) {
  AdapterConfiguration c;
  c.numLayers = decoder.get<std::int64_t>("num_layers");
  const json::Decoder type = decoder.at("fine_tune_type");
  const std::string name = type.string();
  if (name == "lora") {
    c.fineTuneType = AdapterType::lora;
  } else if (name == "dora") {
    c.fineTuneType = AdapterType::dora;
  } else {
    type.failDataCorrupted("Cannot initialize AdapterType from invalid String value " + name);
  }
  const json::Decoder parameters = decoder.at("lora_parameters");
  c.rank = parameters.get<std::int64_t>("rank");
  c.scale = static_cast<float>(parameters.at("scale").number());
  c.keys = parameters.getOptional<std::vector<std::string>>("keys");
  return c;
}

}  // namespace tessary::gemma4
