#include "Core/Json/Decoder.h"

namespace tessary::json {
namespace {

std::string describeFound(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::object:
      return "a dictionary";
    case Value::value_t::array:
      return "an array";
    case Value::value_t::string:
      return "a string";
    case Value::value_t::boolean:
      return "a boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
      return "an integer";
    case Value::value_t::number_float:
      return "a number with a fraction";
    case Value::value_t::binary:
      return "binary data";
    case Value::value_t::discarded:
      return "a discarded value";
  }
  return "an unknown value";
}

}  // namespace

void Decoder::failTypeMismatch(std::string_view expectedType) const {
  throw DecodingError::typeMismatch(path_, "Expected to decode " + std::string(expectedType) + " but found " +
                                               describeFound(*value_) + " instead.");
}

void Decoder::failDataCorrupted(std::string debugDescription) const {
  throw DecodingError::dataCorrupted(path_, std::move(debugDescription));
}

void Decoder::requireNonNull(std::string_view expectedType) const {
  if (value_->is_null()) {
    throw DecodingError::valueNotFound(
        path_, "Expected " + std::string(expectedType) + " value but found null instead.");
  }
}

Decoder Decoder::child(const Value& value, std::string_view key) const {
  return Decoder(value, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

void Decoder::requireObject() const {
  requireNonNull("Dictionary");
  if (!value_->is_object()) failTypeMismatch("Dictionary");
}

Decoder Decoder::at(std::string_view key) const {
  requireObject();
  const auto found = value_->find(std::string(key));
  const std::string childPath = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  if (found == value_->end()) {
    throw DecodingError::keyNotFound(childPath, "No value associated with key \"" + std::string(key) + "\".");
  }
  if (found->is_null()) {
    throw DecodingError::valueNotFound(
        childPath, "Expected a value for key \"" + std::string(key) + "\" but found null instead.");
  }
  return Decoder(*found, childPath);
}

std::optional<Decoder> Decoder::optional(std::string_view key) const {
  requireObject();
  const auto found = value_->find(std::string(key));
  if (found == value_->end() || found->is_null()) return std::nullopt;
  return child(*found, key);
}

std::vector<Decoder> Decoder::elements() const {
  requireNonNull("Array");
  if (!value_->is_array()) failTypeMismatch("Array");
  std::vector<Decoder> result;
  result.reserve(value_->size());
  std::size_t index = 0;
  for (const Value& element : *value_) {
    result.push_back(Decoder(element, path_ + "[" + std::to_string(index++) + "]"));
  }
  return result;
}

std::pair<std::size_t, Decoder> Decoder::singleCase(std::initializer_list<std::string_view> caseNames) const {
  requireObject();
  std::optional<std::size_t> chosen;
  std::size_t present = 0;
  std::size_t index = 0;
  for (std::string_view name : caseNames) {
    if (value_->contains(std::string(name))) {
      ++present;
      chosen = index;
    }
    ++index;
  }
  if (present != 1) throw DecodingError::typeMismatch(path_, "Invalid number of keys found, expected one.");
  const std::string_view name = *(caseNames.begin() + *chosen);
  Decoder payload = child(value_->at(std::string(name)), name);
  payload.requireObject();
  return {*chosen, payload};
}

std::string Decoder::string() const {
  requireNonNull("String");
  if (!value_->is_string()) failTypeMismatch("String");
  return value_->get<std::string>();
}

bool Decoder::boolean() const {
  requireNonNull("Bool");
  if (!value_->is_boolean()) failTypeMismatch("Bool");
  return value_->get<bool>();
}

std::int64_t Decoder::int64() const {
  requireNonNull("Int64");
  if (value_->is_number_unsigned()) {
    const std::uint64_t v = value_->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      failDataCorrupted("Number " + std::to_string(v) + " does not fit in Int64.");
    }
    return static_cast<std::int64_t>(v);
  }
  if (value_->is_number_integer()) return value_->get<std::int64_t>();
  failTypeMismatch("Int64");
}

double Decoder::number() const {
  requireNonNull("Double");
  if (!value_->is_number()) failTypeMismatch("Double");
  return value_->get<double>();
}

Date Decoder::date() const {
  requireNonNull("Date");
  if (!value_->is_number()) failTypeMismatch("Date");
  return Date::fromReferenceSeconds(value_->get<double>());
}

}  // namespace tessary::json
