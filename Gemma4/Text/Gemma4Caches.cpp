#include "Gemma4/Text/Gemma4Caches.h"

#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Cache/TurboQuantKVCache.h"
#include "Gemma4/Config/ProcessStreams.h"

namespace tessary::gemma4 {
namespace {

std::vector<std::string> ownedLayerKinds(const Gemma4TextConfig& config) {
  if (auto problem = config.layoutProblem())
    throw TessaryError::invalidInput("text configuration: " + *problem);
  std::vector<std::string> kinds = config.resolvedLayerTypes();
  kinds.resize(static_cast<std::size_t>(config.firstKvSharedLayerIdx()));
  return kinds;
}

}  // namespace

TurboQuantViability turboQuantViability(const Gemma4TextConfig& config, float bits) {
  std::vector<std::string> kinds = config.resolvedLayerTypes();
  const std::int64_t owned = std::max<std::int64_t>(0, config.firstKvSharedLayerIdx());
  if (static_cast<std::int64_t>(kinds.size()) > owned) kinds.resize(static_cast<std::size_t>(owned));
  std::int64_t fullLayers = 0;
  for (const std::string& kind : kinds) fullLayers += kind == kFullAttention ? 1 : 0;
  const std::int64_t kvHeads = config.attentionKEqV && config.numGlobalKeyValueHeads
                                   ? *config.numGlobalKeyValueHeads
                                   : config.numKeyValueHeads;
  const std::int64_t headDim = config.globalHeadDim > 0 ? config.globalHeadDim : config.headDim;
  const auto b = static_cast<std::int64_t>(std::trunc(bits));

  TurboQuantViability result;
  result.fullAttnLayers = fullLayers;
  result.kvHeadDim = headDim;
  if (fullLayers <= 2) {
    result.reason = "trop peu de couches full attention (" + std::to_string(fullLayers) + ")";
    return result;
  }
  constexpr std::int64_t kTokens = 16000;
  const std::int64_t bytesPerVector = (headDim * b + 31) / 32 * 4 + 2;
  const std::int64_t halfPrecision = kTokens * headDim * kvHeads * 2 * 2;
  const std::int64_t compressed = kTokens * kvHeads * bytesPerVector * 2;
  const std::int64_t rotation = headDim * headDim * 8;
  const std::int64_t gain = (halfPrecision - compressed - rotation) * fullLayers;
  if (gain > 262143999) {
    result.viable = true;
    result.reason = "gain estime " + std::to_string(gain >> 20) + " Mo a 16K tokens sur " +
                    std::to_string(fullLayers) + " couches (kv_heads=" + std::to_string(kvHeads) + ")";
  } else {
    result.reason = "gain estime " + std::to_string(gain / 1048576) +
                    " Mo < overhead ~500 Mo a 16K tokens (full_attn kv_heads=" + std::to_string(kvHeads) +
                    ")";
  }
  return result;
}

std::vector<std::unique_ptr<KVCache>> makeCaches(const Gemma4TextConfig& config,
                                                 std::optional<float> kvBits) {
  const std::vector<std::string> kinds = ownedLayerKinds(config);
  bool compressed = kvBits.has_value();
  if (kvBits && *kvBits > 0) {
    const TurboQuantViability viability = turboQuantViability(config, *kvBits);
    if (!viability.viable) {
      writeToStandardOutput("[TurboQuant] Desactive: " + viability.reason + "\n");
      compressed = false;
    }
  }
  std::vector<std::unique_ptr<KVCache>> caches;
  caches.reserve(kinds.size());
  for (const std::string& kind : kinds) {
    if (kind == kFullAttention && compressed && *kvBits > 0) {
      caches.push_back(std::make_unique<TurboQuantKVCache>(*kvBits, 0, 256));
    } else if (kind == kFullAttention) {
      caches.push_back(std::make_unique<StandardKVCache>());
    } else {
      caches.push_back(std::make_unique<RotatingKVCache>(config.slidingWindow, 0, 256));
    }
  }
  return caches;
}

}  // namespace tessary::gemma4
