#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "Core/Base/TessaryError.h"
#include "Core/Json/DecodingError.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/LLM/Tokenizer.h"

namespace tessary::gemma4 {
namespace {

constexpr const char* kSpaceMark = "\xE2\x96\x81";  // "▁"

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // a stray byte stands alone and falls back to its byte token
}

[[noreturn]] void fail(const std::string& reason) {
  throw TessaryError::invalidInput("tokenizer.json: " + reason);
}

// The member `key` of `object` when present, checked to be of the wanted kind.
const json::Value* member(const json::Value& object, const char* key, json::Value::value_t kind,
                          const char* kindName) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  if (found->type() != kind) fail(std::string("\"") + key + "\" is not " + kindName);
  return &*found;
}

std::int64_t tokenId(const json::Value& id, const std::string& token) {
  if (id.is_number_unsigned() && id.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxTokenId)) {
    return static_cast<std::int64_t>(id.get<std::uint64_t>());
  }
  fail("the token \"" + json::excerpt(token) + "\" has the id " + json::briefDescription(id) +
       ", not a whole number from 0 to " + std::to_string(kMaxTokenId));
}

const std::string& textOf(const json::Value& value, const char* what) {
  if (!value.is_string()) fail(std::string(what) + " is " + json::briefDescription(value) + ", not text");
  return value.get_ref<const std::string&>();
}

class JsonBpeTokenizer final : public Tokenizer {
 public:
  JsonBpeTokenizer(const std::string& text, const std::optional<std::string>& bos,
                   const std::optional<std::string>& eos) {
    const json::Value root = json::parse(text);
    if (!root.is_object()) fail("the file is not a JSON object");
    const json::Value* model = member(root, "model", json::Value::value_t::object, "an object");
    if (!model) fail("the file has no \"model\"");
    const json::Value* type = member(*model, "type", json::Value::value_t::string, "text");
    if (type && type->get_ref<const std::string&>() != "BPE") fail("only BPE models are supported");
    const json::Value* vocab = member(*model, "vocab", json::Value::value_t::object, "an object");
    if (!vocab) fail("the model has no \"vocab\"");
    ids_.reserve(vocab->size());
    for (const auto& [token, id] : vocab->items()) addToken(token, tokenId(id, token));
    if (const json::Value* merges = member(*model, "merges", json::Value::value_t::array, "a list")) {
      readMerges(*merges);
    }
    if (const auto fallback = model->find("byte_fallback"); fallback != model->end() && fallback->is_boolean()) {
      byteFallback_ = fallback->get<bool>();
    }
    if (const auto unknown = model->find("unk_token"); unknown != model->end() && unknown->is_string()) {
      unknown_ = tokenToId(unknown->get_ref<const std::string&>());
    }
    if (const json::Value* added = member(root, "added_tokens", json::Value::value_t::array, "a list")) {
      readAddedTokens(*added);
    }
    // Longest first, so "<start_of_turn>" wins over a shorter prefix.
    std::sort(added_.begin(), added_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    bos_ = tokenToId(bos.value_or("<bos>"));
    eos_ = tokenToId(eos.value_or("<eos>"));
  }

  std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens) const override {
    std::vector<std::int64_t> ids;
    if (addSpecialTokens && bos_) ids.push_back(*bos_);
    std::size_t start = 0;
    std::size_t segment = 0;
    while (segment < text.size()) {
      const std::string* match = nullptr;
      for (const std::string& token : added_) {
        if (!token.empty() && text.compare(segment, token.size(), token) == 0) {
          match = &token;
          break;
        }
      }
      if (!match) {
        ++segment;
        continue;
      }
      encodeSegment(text.substr(start, segment - start), ids);
      ids.push_back(ids_.at(*match));
      segment += match->size();
      start = segment;
    }
    encodeSegment(text.substr(start), ids);
    return ids;
  }

  std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const override {
    std::string out;
    for (std::int64_t id : ids) {
      if (skipSpecialTokens && special_.count(id)) continue;
      const auto token = idToToken(id);
      if (!token) continue;
      unsigned int byte = 0;
      if (token->size() == 6 && token->compare(0, 3, "<0x") == 0 && token->back() == '>' &&
          std::sscanf(token->c_str() + 3, "%2x", &byte) == 1) {
        out.push_back(static_cast<char>(byte));
      } else {
        out += *token;
      }
    }
    return replacedAll(out, kSpaceMark, " ");
  }

  std::optional<std::int64_t> tokenToId(const std::string& token) const override {
    const auto found = ids_.find(token);
    if (found == ids_.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::string> idToToken(std::int64_t id) const override {
    const auto found = tokens_.find(id);
    if (found == tokens_.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::int64_t> bosTokenId() const override { return bos_; }
  std::optional<std::int64_t> eosTokenId() const override { return eos_; }
  std::optional<std::int64_t> unknownTokenId() const override { return unknown_; }
  std::int64_t vocabularySize() const override {
    return tokens_.empty() ? 0 : tokens_.rbegin()->first + 1;
  }

 private:
  void addToken(const std::string& token, std::int64_t id) {
    ids_[token] = id;
    tokens_[id] = token;
  }

  // Each merge is "left right" or ["left", "right"]; earlier merges rank first.
  void readMerges(const json::Value& merges) {
    mergeRanks_.reserve(merges.size());
    std::int64_t rank = 0;
    for (const json::Value& merge : merges) {
      std::string key;
      if (merge.is_string()) {
        const std::string& pair = merge.get_ref<const std::string&>();
        const std::size_t space = pair.find(' ');
        if (space == std::string::npos) fail("the merge \"" + json::excerpt(pair) + "\" is not two pieces");
        key = pair.substr(0, space) + '\x01' + pair.substr(space + 1);
      } else if (merge.is_array() && merge.size() == 2) {
        key = textOf(merge[0], "a merge piece") + '\x01' + textOf(merge[1], "a merge piece");
      } else {
        fail("a merge is " + json::briefDescription(merge) + ", not two pieces");
      }
      mergeRanks_[std::move(key)] = rank++;
    }
  }

  void readAddedTokens(const json::Value& added) {
    for (const json::Value& entry : added) {
      if (!entry.is_object() || !entry.contains("content") || !entry.contains("id")) {
        fail("an added token is " + json::briefDescription(entry) + ", not one with a content and an id");
      }
      const std::string& content = textOf(entry["content"], "the content of an added token");
      const std::int64_t id = tokenId(entry["id"], content);
      addToken(content, id);
      added_.push_back(content);
      const auto special = entry.find("special");
      if (special != entry.end() && special->is_boolean() && special->get<bool>()) special_.insert({id, true});
    }
  }

  // BPE over one stretch of text between added tokens, spaces written as "▁".
  void encodeSegment(const std::string& raw, std::vector<std::int64_t>& ids) const {
    if (raw.empty()) return;
    const std::string text = replacedAll(raw, " ", kSpaceMark);
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t n = std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
      parts.push_back(text.substr(i, n));
      i += n;
    }
    while (parts.size() > 1) {
      std::int64_t bestRank = -1;
      std::size_t best = 0;
      for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto found = mergeRanks_.find(parts[i] + '\x01' + parts[i + 1]);
        if (found != mergeRanks_.end() && (bestRank < 0 || found->second < bestRank)) {
          bestRank = found->second;
          best = i;
        }
      }
      if (bestRank < 0) break;
      parts[best] += parts[best + 1];
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    for (const std::string& part : parts) {
      if (const auto id = tokenToId(part)) {
        ids.push_back(*id);
        continue;
      }
      bool fellBack = byteFallback_;
      if (fellBack) {
        std::vector<std::int64_t> bytes;
        for (unsigned char c : part) {
          char name[8];
          std::snprintf(name, sizeof name, "<0x%02X>", c);
          const auto id = tokenToId(name);
          if (!id) {
            fellBack = false;
            break;
          }
          bytes.push_back(*id);
        }
        if (fellBack) ids.insert(ids.end(), bytes.begin(), bytes.end());
      }
      if (!fellBack) {
        if (!unknown_) throw TessaryError::invalidInput("tokenizer: no token for \"" + json::excerpt(part) + "\"");
        ids.push_back(*unknown_);
      }
    }
  }

  std::unordered_map<std::string, std::int64_t> ids_;
  std::map<std::int64_t, std::string> tokens_;
  std::unordered_map<std::string, std::int64_t> mergeRanks_;
  std::vector<std::string> added_;
  std::map<std::int64_t, bool> special_;
  bool byteFallback_ = false;
  std::optional<std::int64_t> bos_;
  std::optional<std::int64_t> eos_;
  std::optional<std::int64_t> unknown_;
};

}  // namespace

std::unique_ptr<Tokenizer> makeJsonBpeTokenizer(const std::string& tokenizerJson,
                                                const std::optional<std::string>& bosToken,
                                                const std::optional<std::string>& eosToken) {
  try {
    return std::make_unique<JsonBpeTokenizer>(tokenizerJson, bosToken, eosToken);
  } catch (const json::DecodingError& e) {
    throw TessaryError::invalidInput(std::string("tokenizer.json: ") + e.what());
  } catch (const json::Value::exception& e) {
    throw TessaryError::invalidInput(std::string("tokenizer.json: ") + e.what());
  }
}

}  // namespace tessary::gemma4
