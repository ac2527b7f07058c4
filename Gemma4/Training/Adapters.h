// Adapters on a trainable model: conversion of the last layers, fusing,
// unloading, and the adapter weights keyed by their parameter paths.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Gemma4/Tensors/SafeTensors.h"
#include "Gemma4/Training/AdapterConfiguration.h"
#include "Gemma4/Training/TrainableGemma4.h"

namespace tessary::gemma4 {

// Freezes the model, then replaces the configured projections of the last
// `numLayers` entries of `loraLayerPaths()` (all of them when there are
// fewer, none for 0) by trainable LoRA or DoRA layers. A configured key
// that a layer lacks is passed over there. Returns the adapted modules'
// paths. Throws TessaryError::invalidInput when a key names a module that
// is not a plain or quantised linear layer.
std::vector<std::string> convertToAdapters(TrainableGemma4Model& model, const AdapterConfiguration& configuration);

// Paths of the adapter layers the model carries, in model order.
std::vector<std::string> adapterPaths(TrainableGemma4Model& model);

// Replaces every adapter layer by an ordinary one with the adapter merged
// in; see LoRALinear::fused for `requantize`.
void fuseAdapters(TrainableGemma4Model& model, bool requantize = true);

// Replaces every adapter layer by the layer it wraps.
void unloadAdapters(TrainableGemma4Model& model);

// The model's trainable parameters keyed by path: views of the live values, not copies.
TensorMap trainableWeights(const TrainableModule& model);

// Writes the trainable parameters as a safetensors file (atomically).
void saveTrainableWeights(const TrainableModule& model, const std::filesystem::path& file);

// Puts `weights` into the model's trainable parameters. Every entry must
// name one with the same shape and every trainable parameter must be
// given; otherwise throws TessaryError (invalidInput or notFound) naming the
// first misfit, before any value is changed.
void loadTrainableWeights(TrainableModule& model, const TensorMap& weights);

}  // namespace tessary::gemma4
