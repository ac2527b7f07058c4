// Text generation as the pipelines see it: the whole prompt in, the answer as
// a stream of pieces out. One interface serves the pipelines and the clinical
// content engine, so it lives with the latter.
#pragma once

#include "Modes/Clinical/TextGenerating.h"
