#include "LiteRTRuntime/Gemma/TextStreamer.h"

namespace tessary::litert::gemma {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the character starting at `lead`, 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow `lead` at position `index` (1-based) of its character.
bool validTrail(unsigned char lead, std::size_t index, unsigned char byte) {
  if (index == 1) {
    if (lead == 0xE0) return byte >= 0xA0 && byte <= 0xBF;
    if (lead == 0xED) return byte >= 0x80 && byte <= 0x9F;
    if (lead == 0xF0) return byte >= 0x90 && byte <= 0xBF;
    if (lead == 0xF4) return byte >= 0x80 && byte <= 0x8F;
  }
  return byte >= 0x80 && byte <= 0xBF;
}

}  // namespace

std::string validUtf8(const std::string& bytes, bool holdIncompleteTail, std::size_t* heldBytes) {
  std::string out;
  out.reserve(bytes.size());
  if (heldBytes) *heldBytes = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = sequenceLength(lead);
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t good = 1;
    while (good < length && i + good < bytes.size() &&
           validTrail(lead, good, static_cast<unsigned char>(bytes[i + good]))) {
      ++good;
    }
    if (good == length) {
      out.append(bytes, i, length);
      i += length;
    } else if (i + good == bytes.size() && holdIncompleteTail) {
      if (heldBytes) *heldBytes = good;
      break;
    } else {
      out += kReplacement;
      i += good;
    }
  }
  return out;
}

std::string TextStreamer::push(std::int64_t id) {
  ids_.push_back(id);
  std::string text = detokenize_(ids_);
  if (text.size() < emittedBytes_ || text.compare(0, emittedBytes_, text_, 0, emittedBytes_) != 0) {
    // The tokenizer rewrote text already handed out; carry on from here
    // rather than repeat it.
    text_ = std::move(text);
    emittedBytes_ = text_.size();
    return {};
  }
  text_ = std::move(text);
  std::size_t held = 0;
  std::string piece = validUtf8(text_.substr(emittedBytes_), true, &held);
  emittedBytes_ = text_.size() - held;
  return piece;
}

std::string TextStreamer::flush() {
  std::string rest = validUtf8(text_.substr(emittedBytes_), false, nullptr);
  emittedBytes_ = text_.size();
  return rest;
}

}  // namespace tessary::litert::gemma
