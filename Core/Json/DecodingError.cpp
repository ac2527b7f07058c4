#include "Core/Json/DecodingError.h"

#include <utility>

namespace tessary::json {
namespace {

std::string kindLabel(DecodingError::Kind kind) {
  switch (kind) {
    case DecodingError::Kind::keyNotFound:
      return "Key not found";
    case DecodingError::Kind::typeMismatch:
      return "Type mismatch";
    case DecodingError::Kind::valueNotFound:
      return "Value not found";
    case DecodingError::Kind::dataCorrupted:
      return "Data corrupted";
  }
  return "Decoding error";
}

}  // namespace

DecodingError::DecodingError(Kind kind, std::string codingPath, std::string debugDescription)
    : kind_(kind), codingPath_(std::move(codingPath)), debugDescription_(std::move(debugDescription)) {
  description_ = kindLabel(kind_);
  if (!codingPath_.empty()) description_ += " at \"" + codingPath_ + "\"";
  description_ += ": " + debugDescription_;
}

}  // namespace tessary::json
