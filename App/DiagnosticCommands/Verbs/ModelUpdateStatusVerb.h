// "--model-update-status": the on-device models as the model update sees
// them, and what an update would download and delete. Changes nothing.
#pragma once

#include <string>

#include "App/Models/OfflineAssetInventory.h"

namespace tessary::headless {

void runModelUpdateStatus(const std::string& dictationLanguage, const models::ModelsEnvironment& environment);

}  // namespace tessary::headless
