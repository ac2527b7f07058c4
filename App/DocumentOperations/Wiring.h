// The document operations' services handed to their neighbours: the content
// services get the live document store and the erase generation, the speaker
// services the shared index, the guard and the indexer handle.
#pragma once

#include "App/ContentServices/ContentServices.h"
#include "App/DiarizationComposition/SpeakerOperations.h"
#include "App/DocumentOperations/SpeakerOperationsGuard.h"

namespace tessary::docops {

// `bindings` with `documentStore` and `erasureGeneration` set.
ContentServiceBindings withDocumentStore(ContentServiceBindings bindings);

// `services` with the shared index, the support folder, the guard (showing
// its status through `status`), the indexer handle and the erase generation set.
SpeakerServices withDocumentOperations(SpeakerServices services, SpeakerStatus status = {});

}  // namespace tessary::docops
