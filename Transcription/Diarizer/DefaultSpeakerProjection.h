// The speaker projection built into this version, made by the diarizer's
// training tool (tessary_diarizer_training) from synthetic voices; it fits the
// default feature settings and population statistics.
#pragma once

#include "Transcription/Diarizer/DiarizerParameters.h"

namespace tessary::diarizer {

const SpeakerProjection& defaultSpeakerProjection();

}  // namespace tessary::diarizer
