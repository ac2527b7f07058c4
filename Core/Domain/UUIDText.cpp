#include "Core/Domain/UUIDText.h"

#include <uuid/uuid.h>

namespace tessary {

std::string newUUIDText(LetterCase letterCase) {
  uuid_t uuid;
  uuid_generate_random(uuid);
  char text[37];
  if (letterCase == LetterCase::lower) {
    uuid_unparse_lower(uuid, text);
  } else {
    uuid_unparse_upper(uuid, text);
  }
  return std::string(text, 36);
}

}  // namespace tessary
