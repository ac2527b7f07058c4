#include "Gemma4/Text/Fatal.h"

#include <cstdlib>
#include <string>

#include "Gemma4/Config/ProcessStreams.h"

namespace tessary::gemma4 {

void fatalError(std::string_view message) {
  writeToStandardError("Fatal error: " + std::string(message) + "\n");
  std::abort();
}

}  // namespace tessary::gemma4
