// A minimal reader of the protocol buffer wire format: enough to walk the
// fields of a message and read varints, fixed-width numbers and
// length-delimited payloads. Every read is bounds-checked; malformed input
// throws TessaryError::invalidInput naming the byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessary::gemma4::protobuf {

enum class WireType : std::uint8_t { varint = 0, fixed64 = 1, lengthDelimited = 2, fixed32 = 5 };

struct Field {
  std::uint32_t number = 0;
  WireType type = WireType::varint;
  std::uint64_t varint = 0;    // varint fields
  std::uint64_t fixed = 0;     // fixed32 and fixed64 fields, little-endian bits
  std::string_view payload{};  // length-delimited fields: a view into the reader's input

  // Typed reads; each throws TessaryError::invalidInput when the field has another wire type.
  std::int32_t asInt32() const;  // int32 and enum fields (negative values come sign-extended)
  bool asBool() const;
  float asFloat() const;
  std::string_view asBytes() const;
};

class WireReader {
 public:
  // `data` must outlive the reader and every field it returns.
  explicit WireReader(std::string_view data) : data_(data) {}

  // The next field, or false at the end of the input. Groups and unknown
  // wire types are refused rather than skipped.
  bool next(Field& field);

 private:
  std::uint64_t readVarint();
  std::uint64_t readFixed(std::size_t bytes);

  std::string_view data_;
  std::size_t position_ = 0;
};

}  // namespace tessary::gemma4::protobuf
