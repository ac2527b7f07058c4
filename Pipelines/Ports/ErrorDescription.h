// The plain description of an error, as the pipelines carry it in their own
// error cases and log lines.
#pragma once

#include <exception>
#include <string>

namespace tessary {

// `what()` of a standard exception; a fixed text for anything else.
std::string plainDescription(const std::exception_ptr& error);

}  // namespace tessary
