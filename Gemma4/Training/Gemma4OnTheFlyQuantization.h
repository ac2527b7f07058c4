// Quantises a loaded trainable model in memory: every plain linear and
// embedding layer outside the excluded module paths becomes a packed one
// (affine, mxfp4 or mxfp8).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Gemma4/Training/Module.h"

namespace tessary::gemma4 {

struct Gemma4OnTheFlyQuantization {
  Gemma4OnTheFlyQuantization() = delete;

  enum class Mode { affine, mxfp4, mxfp8 };
  static std::string rawValue(Mode mode);
  static std::optional<Mode> mode(std::string_view rawValue);

  // Settable by a host; empty until it is set. Neither list applies unless passed.
  static std::vector<std::string> defaultExcludedPathPrefixes;
  static const std::vector<std::string> multimodalEncoderPrefixes;

  // True when `path` starts with `prefix` or holds "." + prefix + ".".
  static bool isExcluded(const std::string& path, const std::vector<std::string>& excludedPathPrefixes);

  // The number of layers replaced. A null model prints the skip line and
  // gives 0; MX modes use blocks of 32 whatever is asked (with a warning on
  // standard error). A layer whose rows do not split into whole groups is
  // counted but stays as it is.
  static std::int64_t apply(TrainableModule* model, int bits, int groupSize, Mode mode,
                            const std::vector<std::string>& excludedPathPrefixes);
};

}  // namespace tessary::gemma4
