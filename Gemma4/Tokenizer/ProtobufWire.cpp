#include "Gemma4/Tokenizer/ProtobufWire.h"

#include <cstring>
#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4::protobuf {
namespace {

[[noreturn]] void malformed(const std::string& what, std::size_t at) {
  throw TessaryError::invalidInput("malformed protocol buffer: " + what + " at byte " + std::to_string(at));
}

void expectType(const Field& field, WireType type, const char* what) {
  if (field.type != type) {
    throw TessaryError::invalidInput("malformed protocol buffer: field " + std::to_string(field.number) +
                                     " is not " + what);
  }
}

}  // namespace

std::int32_t Field::asInt32() const {
  expectType(*this, WireType::varint, "a varint");
  // int32 keeps the low 32 bits; negative numbers arrive as 10-byte varints.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(varint));
}

bool Field::asBool() const {
  expectType(*this, WireType::varint, "a varint");
  return varint != 0;
}

float Field::asFloat() const {
  expectType(*this, WireType::fixed32, "a 32-bit float");
  const auto bits = static_cast<std::uint32_t>(fixed);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string_view Field::asBytes() const {
  expectType(*this, WireType::lengthDelimited, "length-delimited");
  return payload;
}

std::uint64_t WireReader::readVarint() {
  const std::size_t start = position_;
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (position_ >= data_.size()) malformed("truncated varint", start);
    const auto byte = static_cast<std::uint8_t>(data_[position_++]);
    // The tenth byte may only carry the top bit of a 64-bit value.
    if (shift == 63 && byte > 1) malformed("varint longer than 64 bits", start);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  malformed("varint longer than 10 bytes", start);
}

std::uint64_t WireReader::readFixed(std::size_t bytes) {
  if (data_.size() - position_ < bytes) malformed("truncated fixed-width field", position_);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data_[position_ + i])) << (8 * i);
  }
  position_ += bytes;
  return value;
}

bool WireReader::next(Field& field) {
  if (position_ >= data_.size()) return false;
  const std::size_t start = position_;
  const std::uint64_t key = readVarint();
  const std::uint64_t number = key >> 3;
  if (number == 0 || number > 0x1FFFFFFF) malformed("invalid field number", start);
  field = Field{};
  field.number = static_cast<std::uint32_t>(number);
  switch (key & 7) {
    case 0:
      field.type = WireType::varint;
      field.varint = readVarint();
      break;
    case 1:
      field.type = WireType::fixed64;
      field.fixed = readFixed(8);
      break;
    case 2: {
      field.type = WireType::lengthDelimited;
      const std::uint64_t length = readVarint();
      if (length > data_.size() - position_) malformed("length beyond the end of the input", start);
      field.payload = data_.substr(position_, static_cast<std::size_t>(length));
      position_ += static_cast<std::size_t>(length);
      break;
    }
    case 5:
      field.type = WireType::fixed32;
      field.fixed = readFixed(4);
      break;
    default:
      malformed("unsupported wire type " + std::to_string(key & 7), start);
  }
  return true;
}

}  // namespace tessary::gemma4::protobuf
