// A trainable module tree: each module owns named parameters and named
// children, so a parameter's dotted path ("language_model.model.layers.3.
// self_attn.q_proj.weight") is the checkpoint key it was loaded from and
// the key it is saved under. Trainability is a flag per parameter; only
// float parameters can be trainable (packed quantised words never are).
#pragma once

#include <ATen/core/Tensor.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessary::gemma4 {

class TrainableModule {
 public:
  virtual ~TrainableModule() = default;

  // What the module is ("Linear", "QuantizedLinear", "LoRALinear", ...).
  virtual std::string kind() const = 0;

  // Parameters below this module, depth first, in registration order, with
  // paths relative to it.
  std::vector<std::pair<std::string, at::Tensor>> namedParameters() const;
  std::vector<std::pair<std::string, at::Tensor>> trainableParameters() const;
  // Every module below this one (itself first, with the empty path).
  std::vector<std::pair<std::string, TrainableModule*>> namedModules();

  // The module at a dotted path, or null.
  TrainableModule* module(const std::string& path);
  // Puts `replacement` where the module at `path` was and returns the old
  // one. Throws TessaryError::notFound for a path that names no module.
  std::shared_ptr<TrainableModule> replaceModule(const std::string& path, std::shared_ptr<TrainableModule> replacement);

  // Trainable flags, for this module's whole subtree. Integer parameters stay frozen.
  void freeze();
  void unfreeze();
  // One parameter of this module (not of a child); throws TessaryError::notFound.
  void setTrainable(const std::string& name, bool trainable);
  bool isTrainable(const std::string& name) const;

  // Training and evaluation modes, for the whole subtree.
  void train(bool on = true);
  void eval() { train(false); }
  bool isTraining() const { return training_; }

  const at::Tensor& parameter(const std::string& name) const;
  bool hasParameter(const std::string& name) const;
  // Replaces a parameter's values (same shape and type); keeps its flag.
  void assignParameter(const std::string& name, const at::Tensor& value);

  const std::vector<std::pair<std::string, std::shared_ptr<TrainableModule>>>& children() const { return children_; }

 protected:
  // A `fixed` parameter stays frozen whatever the flags say (a quantised
  // layer's scales and biases belong to its packed base).
  void registerParameter(const std::string& name, at::Tensor value, bool trainable, bool fixed = false);
  void registerChild(const std::string& name, std::shared_ptr<TrainableModule> child);
  // The child registered under `name`, or null.
  TrainableModule* child(const std::string& name) const;

 private:
  struct Parameter {
    std::string name;
    at::Tensor value;
    bool trainable = false;
    bool fixed = false;
  };
  void walkParameters(const std::string& prefix, bool trainableOnly,
                      std::vector<std::pair<std::string, at::Tensor>>& out) const;
  Parameter& find(const std::string& name);
  const Parameter& find(const std::string& name) const;

  std::vector<Parameter> parameters_;
  std::vector<std::pair<std::string, std::shared_ptr<TrainableModule>>> children_;
  bool training_ = false;
};

// A module that only groups children ("layers", "model", "self_attn").
class ModuleGroup final : public TrainableModule {
 public:
  std::string kind() const override { return "Module"; }
  void add(const std::string& name, std::shared_ptr<TrainableModule> child) { registerChild(name, std::move(child)); }
  using TrainableModule::child;
};

// The dotted path a child extends its parent's with.
inline std::string joinPath(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "." + name;
}

}  // namespace tessary::gemma4
