// The contextual encoder of the process: the pinned EmbeddingGemma snapshot,
// when the hub cache holds it. It is only ever read here, never fetched.
#pragma once

#include <filesystem>

#include "App/Memory/ContextualEmbedder.h"

namespace tessary::memory {

inline constexpr const char* kEmbeddingGemmaRepository = "mlx-community/embeddinggemma-300m-4bit";
inline constexpr const char* kEmbeddingGemmaRevision = "5d9ef074df3957afc5c77127f208fddbc3c54187";

// ".../models--mlx-community--embeddinggemma-300m-4bit/snapshots/<revision>".
std::filesystem::path embeddingGemmaFolder(const std::filesystem::path& hubCacheRoot);

// Null while the snapshot has no "config.json"; throws when a present
// snapshot cannot be loaded.
ContextualModelLoader embeddingGemmaLoader(std::filesystem::path hubCacheRoot);

// The shared embedder's loader over the user's hub cache.
void installEmbeddingEncoder();

}  // namespace tessary::memory
