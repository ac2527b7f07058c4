#include "Core/Json/JsonText.h"

#include "Core/Json/DecodingError.h"
#include "Core/Json/EncodingError.h"

namespace tessary::json {

Json parse(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                       /*ignore_comments=*/false);
  } catch (const Json::exception& error) {  // parse_error, or out_of_range for a number too large
    throw DecodingError::dataCorrupted("", std::string("The given data was not valid JSON. ") + error.what());
  }
}

std::string serialize(const Json& value, int indent) {
  try {
    return value.dump(indent);
  } catch (const Json::type_error& error) {
    throw EncodingError(std::string("The value could not be written as JSON. ") + error.what());
  }
}

}  // namespace tessary::json
