#include "Gemma4/Tensors/ModelWeights.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Json/DecodingError.h"
#include "Core/Json/JsonText.h"

namespace tessary::gemma4 {
namespace {

TensorMap loadIndexed(const std::filesystem::path& folder, const std::filesystem::path& indexPath) {
  json::Value index;
  try {
    index = json::parse(files::readFile(indexPath));
  } catch (const json::DecodingError&) {
    throw TessaryError::invalidInput(indexPath.string() + " is not valid JSON");
  }
  if (!index.is_object() || !index.contains("weight_map") || !index["weight_map"].is_object()) {
    throw TessaryError::invalidInput(indexPath.string() + " has no weight_map object");
  }
  std::map<std::string, std::vector<std::string>> namesByShard;
  for (const auto& item : index["weight_map"].items()) {
    if (!item.value().is_string()) {
      throw TessaryError::invalidInput(indexPath.string() + " names no file for \"" + item.key() + "\"");
    }
    // The index comes with a download: its file names must stay inside the folder.
    const std::string shard = files::checkedPathComponent(item.value().get<std::string>());
    namesByShard[shard].push_back(item.key());
  }
  TensorMap result;
  for (const auto& [shard, names] : namesByShard) {
    const SafeTensorsFile file = SafeTensorsFile::open(files::confinedPath(folder, shard));
    for (const std::string& name : names) {
      if (!file.contains(name)) {
        throw TessaryError::notFound("tensor \"" + name + "\" listed in " + kSafeTensorsIndexFile +
                                     " is not in " + shard);
      }
      result.emplace(name, file.tensor(name));
    }
  }
  return result;
}

TensorMap loadEveryFile(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> shards;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".safetensors") shards.push_back(entry.path());
  }
  if (shards.empty()) throw TessaryError::notFound("no .safetensors file in " + folder.string());
  std::sort(shards.begin(), shards.end());
  TensorMap result;
  for (const auto& shard : shards) {
    for (auto& [name, tensor] : SafeTensorsFile::open(shard).tensors()) {
      if (!result.emplace(name, tensor).second) {
        throw TessaryError::invalidInput("tensor \"" + name + "\" appears in more than one file of " +
                                         folder.string());
      }
    }
  }
  return result;
}

std::string shardName(std::size_t index, std::size_t count) {
  char text[64];
  std::snprintf(text, sizeof text, "model-%05zu-of-%05zu.safetensors", index, count);
  return text;
}

}  // namespace

TensorMap loadModelWeights(const std::filesystem::path& folder) {
  const auto indexPath = folder / kSafeTensorsIndexFile;
  if (std::filesystem::exists(indexPath)) return loadIndexed(folder, indexPath);
  return loadEveryFile(folder);
}

std::vector<std::filesystem::path> writeModelWeights(const std::filesystem::path& folder,
                                                     const std::vector<StoredTensor>& tensors,
                                                     std::uint64_t maxShardBytes) {
  std::vector<std::vector<StoredTensor>> shards(1);
  std::uint64_t shardBytes = 0;
  std::uint64_t totalBytes = 0;
  for (const StoredTensor& stored : tensors) {
    const DType dtype = stored.dtype.value_or(dtypeOf(stored.tensor.scalar_type()));
    const std::uint64_t bytes = static_cast<std::uint64_t>(stored.tensor.numel()) * dtypeSize(dtype);
    if (!shards.back().empty() && shardBytes + bytes > maxShardBytes) {
      shards.emplace_back();
      shardBytes = 0;
    }
    shards.back().push_back(stored);
    shardBytes += bytes;
    totalBytes += bytes;
  }

  std::vector<std::filesystem::path> written;
  if (shards.size() == 1) {
    written.push_back(folder / "model.safetensors");
    writeSafeTensors(written.back(), shards.front(), {{"format", "pt"}});
    return written;
  }
  json::Json weightMap = json::Json::object();
  for (std::size_t i = 0; i < shards.size(); ++i) {
    const std::string name = shardName(i + 1, shards.size());
    written.push_back(folder / name);
    writeSafeTensors(written.back(), shards[i], {{"format", "pt"}});
    for (const StoredTensor& stored : shards[i]) weightMap[stored.name] = name;
  }
  json::Json index = json::Json::object();
  index["metadata"] = json::Json::object({{"total_size", totalBytes}});
  index["weight_map"] = std::move(weightMap);
  written.push_back(folder / kSafeTensorsIndexFile);
  files::writeFileAtomically(written.back(), json::serialize(index, 2));
  return written;
}

}  // namespace tessary::gemma4
