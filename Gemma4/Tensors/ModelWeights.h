// The weights of a model folder: the shards named by
// "model.safetensors.index.json" when it exists, else every "*.safetensors"
// file of the folder. Other files (pickles, TorchScript) are never read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

inline constexpr const char* kSafeTensorsIndexFile = "model.safetensors.index.json";

// Reads all tensors of a model folder. With an index, every tensor it lists
// must be in the shard it names; a shard name that is not a plain file name
// of the folder is refused. Without one, a name found in two files is
// refused. Throws TessaryError (invalidInput, notFound) or a filesystem error.
TensorMap loadModelWeights(const std::filesystem::path& folder);

// Writes `tensors` into the folder as shards of at most `maxShardBytes` of
// data each (a larger tensor gets a shard of its own). One shard is written
// as "model.safetensors" without an index; more are named
// "model-00001-of-0000N.safetensors" and listed in the index file. Returns
// the files written.
std::vector<std::filesystem::path> writeModelWeights(const std::filesystem::path& folder,
                                                     const std::vector<StoredTensor>& tensors,
                                                     std::uint64_t maxShardBytes);

}  // namespace tessary::gemma4
