// "--embedding-eval": each embedding provider measured on a copy of the live
// library's corpus in a scratch library: chunk rebuild time and memory, the
// stored vectors, and how often a frozen set of questions finds its expected
// document. The live library is only read.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

struct EmbeddingEvalServices {
  // The real library's index file; it is only read.
  std::filesystem::path liveIndex;
  // The real data folder and the home folder: never emptied, nor any folder above them.
  std::filesystem::path dataRoot;
  std::filesystem::path home;
  // Makes the folder the process's scratch library.
  std::function<void(const std::filesystem::path&)> useScratchVault;
  // Selects a provider by name (writing its line to standard error); false for an unknown name.
  std::function<bool(const std::string& name, std::optional<std::size_t> dimensions)> selectProvider;
  // Drops the current provider's model and every resident managed model.
  std::function<void()> unloadModels;
  // Ends the process with the status (a refused scratch folder).
  std::function<void(int status)> exitProcess;
};

// The file each scratch library of the verb carries, so a later run may empty it.
inline constexpr const char* kEmbeddingEvalMarker = ".tessary-embedding-eval";

void runEmbeddingEvalVerb(const Arguments& arguments, const HeadlessServices& services,
                          const EmbeddingEvalServices& eval);

// Why the folder may not be emptied; none when it may.
std::optional<std::string> scratchRefusal(const std::filesystem::path& folder, const EmbeddingEvalServices& eval);

}  // namespace tessary::headless
