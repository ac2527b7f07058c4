#include <utility>

#include "LiteRTRuntime/Binding/LiteRT.h"

namespace tessary::litert {

LiteRTFailure::LiteRTFailure(std::string call, std::uint32_t code, std::optional<std::string> message)
    : call_(std::move(call)), code_(code), message_(std::move(message)) {
  description_ = "LiteRT-LM " + call_ + " failed (status " + std::to_string(code_) + ")";
  if (message_) description_ += ": " + *message_;
}

}  // namespace tessary::litert
