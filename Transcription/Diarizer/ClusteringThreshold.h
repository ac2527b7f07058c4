// The clustering threshold of diarization, which "TESSARY_DIAR_THRESHOLD"
// can replace for experiments.
#pragma once

#include <optional>
#include <string_view>

namespace tessary {

inline constexpr double kDefaultClusteringThreshold = 0.6;
inline constexpr const char* kClusteringThresholdVariable = "TESSARY_DIAR_THRESHOLD";

// The value when the whole text is one finite floating-point number; none for
// an empty text, white space around it, trailing characters, "nan" or "inf"
// (a non-finite threshold would make every merge decision meaningless).
std::optional<double> parseClusteringThreshold(std::string_view text);

// The variable's value when set and valid, else the default. Read on every call.
double clusteringThresholdFromEnvironment();

}  // namespace tessary
