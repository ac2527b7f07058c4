#include "Gemma4/Training/Module.h"

#include <c10/core/ScalarType.h>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

bool canTrain(const at::Tensor& value) {
  return value.defined() && c10::isFloatingType(value.scalar_type());
}

}  // namespace

void TrainableModule::registerParameter(const std::string& name, at::Tensor value, bool trainable, bool fixed) {
  fixed = fixed || !canTrain(value);
  trainable = trainable && !fixed;
  if (value.defined()) value = value.detach().requires_grad_(trainable);
  parameters_.push_back({name, std::move(value), trainable, fixed});
}

void TrainableModule::registerChild(const std::string& name, std::shared_ptr<TrainableModule> child) {
  children_.emplace_back(name, std::move(child));
}

TrainableModule* TrainableModule::child(const std::string& name) const {
  for (const auto& [childName, module] : children_) {
    if (childName == name) return module.get();
  }
  return nullptr;
}

void TrainableModule::walkParameters(const std::string& prefix, bool trainableOnly,
                                     std::vector<std::pair<std::string, at::Tensor>>& out) const {
  for (const Parameter& p : parameters_) {
    if (!trainableOnly || p.trainable) out.emplace_back(joinPath(prefix, p.name), p.value);
  }
  for (const auto& [name, module] : children_) module->walkParameters(joinPath(prefix, name), trainableOnly, out);
}

std::vector<std::pair<std::string, at::Tensor>> TrainableModule::namedParameters() const {
  std::vector<std::pair<std::string, at::Tensor>> out;
  walkParameters("", false, out);
  return out;
}

std::vector<std::pair<std::string, at::Tensor>> TrainableModule::trainableParameters() const {
  std::vector<std::pair<std::string, at::Tensor>> out;
  walkParameters("", true, out);
  return out;
}

std::vector<std::pair<std::string, TrainableModule*>> TrainableModule::namedModules() {
  std::vector<std::pair<std::string, TrainableModule*>> out{{"", this}};
  for (const auto& [name, module] : children_) {
    for (auto& [path, below] : module->namedModules()) out.emplace_back(path.empty() ? name : name + "." + path, below);
  }
  return out;
}

TrainableModule* TrainableModule::module(const std::string& path) {
  if (path.empty()) return this;
  const auto dot = path.find('.');
  TrainableModule* next = child(path.substr(0, dot));
  if (!next) return nullptr;
  return dot == std::string::npos ? next : next->module(path.substr(dot + 1));
}

std::shared_ptr<TrainableModule> TrainableModule::replaceModule(const std::string& path,
                                                                std::shared_ptr<TrainableModule> replacement) {
  const auto dot = path.rfind('.');
  TrainableModule* parent = dot == std::string::npos ? this : module(path.substr(0, dot));
  const std::string name = dot == std::string::npos ? path : path.substr(dot + 1);
  if (parent) {
    for (auto& [childName, slot] : parent->children_) {
      if (childName == name) {
        std::swap(slot, replacement);
        return replacement;
      }
    }
  }
  throw TessaryError::notFound("module \"" + path + "\"");
}

void TrainableModule::freeze() {
  for (Parameter& p : parameters_) {
    p.trainable = false;
    if (p.value.defined()) p.value.requires_grad_(false);
  }
  for (auto& entry : children_) entry.second->freeze();
}

void TrainableModule::unfreeze() {
  for (Parameter& p : parameters_) {
    p.trainable = !p.fixed;
    if (p.trainable) p.value.requires_grad_(true);
  }
  for (auto& entry : children_) entry.second->unfreeze();
}

TrainableModule::Parameter& TrainableModule::find(const std::string& name) {
  for (Parameter& p : parameters_) {
    if (p.name == name) return p;
  }
  throw TessaryError::notFound("parameter \"" + name + "\"");
}

const TrainableModule::Parameter& TrainableModule::find(const std::string& name) const {
  return const_cast<TrainableModule*>(this)->find(name);
}

void TrainableModule::setTrainable(const std::string& name, bool trainable) {
  Parameter& p = find(name);
  p.trainable = trainable && !p.fixed;
  if (p.value.defined()) p.value.requires_grad_(p.trainable);
}

bool TrainableModule::isTrainable(const std::string& name) const {
  return find(name).trainable;
}

bool TrainableModule::hasParameter(const std::string& name) const {
  for (const Parameter& p : parameters_) {
    if (p.name == name) return true;
  }
  return false;
}

const at::Tensor& TrainableModule::parameter(const std::string& name) const {
  return find(name).value;
}

void TrainableModule::assignParameter(const std::string& name, const at::Tensor& value) {
  Parameter& p = find(name);
  if (!value.sizes().equals(p.value.sizes())) {
    throw TessaryError::invalidInput("parameter \"" + name + "\" has another shape");
  }
  p.value = value.detach().to(p.value.scalar_type()).clone().requires_grad_(p.trainable);
}

void TrainableModule::train(bool on) {
  training_ = on;
  for (auto& entry : children_) entry.second->train(on);
}

}  // namespace tessary::gemma4
