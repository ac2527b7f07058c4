// Training data on disk as texts and sample records: the Gemma turn
// template, the text-dataset loader (a split as JSONL or plain text) and
// the multimodal JSONL loader. Nothing here tokenizes or reads media.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::gemma4 {

struct ChatMessage {
  std::string role;
  std::string content;
  bool operator==(const ChatMessage&) const = default;
};

struct MultimodalTrainingSample {
  std::string text;
  // Plain paths inside the data directory.
  std::optional<std::string> audioPath;
  std::optional<std::string> imagePath;
  bool hasAudio = false;
  bool hasImage = false;
  bool operator==(const MultimodalTrainingSample&) const = default;
};

// Renders one sample's messages, each a {"role", "content"} dictionary; may throw.
using ChatFormatter = std::function<std::string(const std::vector<std::map<std::string, std::string>>&)>;

class Gemma4LoRADataError : public std::exception {
 public:
  enum class Case { fileNotFound, emptyDataset };
  static Gemma4LoRADataError fileNotFound(const std::filesystem::path& directory, const std::string& name);
  static Gemma4LoRADataError emptyDataset(const std::string& name);

  Case kind() const { return kind_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  Gemma4LoRADataError(Case kind, std::string description) : kind_(kind), description_(std::move(description)) {}
  Case kind_;
  std::string description_;
};

// "<start_of_turn>role\ncontent<end_of_turn>" per message, joined by "\n";
// "assistant" and "model" are model turns, "system" stays, any other role is a user turn.
std::string applyGemma4ChatTemplate(const std::vector<ChatMessage>& messages);

// The texts of split `name`: "<name>.jsonl", else "<name>.txt", in the
// directory. Throws Gemma4LoRADataError for a missing or empty split,
// TessaryError for text that is not UTF-8, the formatter's own error.
std::vector<std::string> loadGemma4TrainingData(const std::filesystem::path& directory, const std::string& name,
                                                const ChatFormatter& chatFormatter = {});

// Every record of a multimodal JSONL file; a record that does not decode
// ends the load with json::DecodingError. "audio" and "image" name files in
// `dataDirectory`; one that leads outside it is a TessaryError.
std::vector<MultimodalTrainingSample> loadGemma4MultimodalJSONL(const std::filesystem::path& file,
                                                                const std::filesystem::path& dataDirectory,
                                                                const ChatFormatter& chatFormatter = {});

// The text cut at every Unicode line break (U+000A to U+000D, U+0085,
// U+2028, U+2029); "\r\n" gives an empty line between its two breaks.
std::vector<std::string_view> splitAtNewlines(std::string_view text);

}  // namespace tessary::gemma4
