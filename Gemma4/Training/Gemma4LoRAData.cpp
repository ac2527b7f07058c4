#include "Gemma4/Training/Gemma4LoRAData.h"

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/JsonText.h"
#include "Core/Text/Text.h"
#include "Gemma4/Training/Gemma4LoRAError.h"

namespace tessary::gemma4 {
namespace {

std::vector<ChatMessage> messagesOf(const json::Decoder& decoder) {
  std::vector<ChatMessage> messages;
  for (const json::Decoder& element : decoder.at("messages").elements()) {
    messages.push_back({element.get<std::string>("role"), element.get<std::string>("content")});
  }
  return messages;
}

std::string render(const std::vector<ChatMessage>& messages, const ChatFormatter& formatter) {
  if (!formatter) return applyGemma4ChatTemplate(messages);
  std::vector<std::map<std::string, std::string>> dictionaries;
  for (const ChatMessage& m : messages) dictionaries.push_back({{"role", m.role}, {"content", m.content}});
  return formatter(dictionaries);
}

std::string readText(const std::filesystem::path& file) {
  std::string text = files::readFile(file);
  if (!text::isWellFormedUTF8(text)) throw TessaryError::invalidInput("\"" + file.string() + "\" is not UTF-8 text");
  return text;
}

bool isRecord(std::string_view line) {
  return !line.empty() && line.front() == '{';
}

// A text record: the chat shape with messages, else the plain shape, else nothing.
std::optional<std::string> textOfRecord(std::string_view line, const ChatFormatter& formatter) {
  json::Value document;
  try {
    document = json::parse(line);
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
  std::vector<ChatMessage> messages;
  try {
    messages = messagesOf(json::Decoder(document));
  } catch (const json::DecodingError&) {
    messages.clear();
  }
  if (!messages.empty()) return render(messages, formatter);
  try {
    return json::Decoder(document).get<std::string>("text");
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
}

}  // namespace

Gemma4LoRADataError Gemma4LoRADataError::fileNotFound(const std::filesystem::path& directory, const std::string& name) {
  return {Case::fileNotFound, "Fichier '" + name + "' introuvable dans '" + percentEncodedPath(directory) + "'"};
}

Gemma4LoRADataError Gemma4LoRADataError::emptyDataset(const std::string& name) {
  return {Case::emptyDataset, "Le dataset '" + name + "' est vide"};
}

std::vector<std::string_view> splitAtNewlines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t width = 0;
    if (c >= 0x0A && c <= 0x0D) {
      width = 1;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      width = 2;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      width = 3;
    }
    if (width == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += width;
    start = i;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string applyGemma4ChatTemplate(const std::vector<ChatMessage>& messages) {
  std::string out;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::string& role = messages[i].role;
    const char* mapped = role == "assistant" || role == "model" ? "model" : role == "system" ? "system" : "user";
    if (i > 0) out += '\n';
    out += "<start_of_turn>";
    out += mapped;
    out += '\n';
    out += messages[i].content;
    out += "<end_of_turn>";
  }
  return out;
}

std::vector<std::string> loadGemma4TrainingData(const std::filesystem::path& directory, const std::string& name,
                                                const ChatFormatter& chatFormatter) {
  std::vector<std::string> texts;
  const std::filesystem::path jsonl = directory / (name + ".jsonl");
  const std::filesystem::path txt = directory / (name + ".txt");
  if (std::filesystem::exists(jsonl)) {
    const std::string content = readText(jsonl);
    for (std::string_view line : splitAtNewlines(content)) {
      if (!isRecord(line)) continue;
      if (auto text = textOfRecord(line, chatFormatter)) texts.push_back(std::move(*text));
    }
  } else if (std::filesystem::exists(txt)) {
    const std::string content = readText(txt);
    for (std::string_view line : splitAtNewlines(content)) {
      if (!line.empty()) texts.emplace_back(line);
    }
  } else {
    throw Gemma4LoRADataError::fileNotFound(directory, name);
  }
  if (texts.empty()) throw Gemma4LoRADataError::emptyDataset(name);
  return texts;
}

std::vector<MultimodalTrainingSample> loadGemma4MultimodalJSONL(const std::filesystem::path& file,
                                                                const std::filesystem::path& dataDirectory,
                                                                const ChatFormatter& chatFormatter) {
  const std::string content = readText(file);
  std::vector<MultimodalTrainingSample> samples;
  for (std::string_view line : splitAtNewlines(content)) {
    if (!isRecord(line)) continue;
    const json::Value document = json::parse(line);
    const json::Decoder decoder(document);
    const std::vector<ChatMessage> messages = messagesOf(decoder);
    const auto audio = decoder.getOptional<std::string>("audio");
    const auto image = decoder.getOptional<std::string>("image");
    if (messages.empty()) continue;
    MultimodalTrainingSample sample;
    sample.text = render(messages, chatFormatter);
    // Media names stay inside the data directory ("../x" or "/etc/x" is refused).
    if (audio) sample.audioPath = files::confinedPath(dataDirectory, *audio).string();
    if (image) sample.imagePath = files::confinedPath(dataDirectory, *image).string();
    sample.hasAudio = audio.has_value();
    sample.hasImage = image.has_value();
    samples.push_back(std::move(sample));
  }
  return samples;
}

}  // namespace tessary::gemma4
