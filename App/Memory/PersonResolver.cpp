#include "App/Memory/PersonResolver.h"

#include <algorithm>

#include "Core/Domain/UUIDText.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::memory {
namespace {

constexpr double kPersonConfidence = 0.85;

std::vector<std::string> surfacesOf(const Node& node) {
  std::vector<std::string> names{node.label};
  if (const Person* person = node.payload.as<Person>())
    names.insert(names.end(), person->aliases.begin(), person->aliases.end());
  return names;
}

}  // namespace

PersonResolver::PersonResolver(const std::vector<Node>& nodes, Date now) : now_(now) {
  for (const Node& node : nodes) {
    if (!node.payload.is<Person>()) continue;
    nodes_.insert_or_assign(node.id.rawValue(), node);
    for (const std::string& surface : surfacesOf(node)) {
      if (!PersonIdentity::isGroup(surface)) exact_.insert_or_assign(PersonIdentity::normalize(surface), node.id);
    }
  }
}

std::optional<NodeID> PersonResolver::find(const std::string& name) const {
  const std::string trimmed = text::trimmingWhitespace(name);
  if (trimmed.empty() || PersonIdentity::isGroup(trimmed)) return std::nullopt;
  if (auto hit = exact_.find(PersonIdentity::normalize(trimmed)); hit != exact_.end()) return hit->second;
  std::optional<NodeID> only;
  for (const auto& [id, node] : nodes_) {
    if (!PersonIdentity::couldBeSamePerson(trimmed, surfacesOf(node))) continue;
    if (only) return std::nullopt;
    only = node.id;
  }
  return only;
}

std::string PersonResolver::displayName(const std::optional<std::string>& name) const {
  const std::string trimmed = text::trimmingWhitespace(name.value_or(""));
  if (trimmed.empty()) return "";
  if (auto id = find(trimmed)) {
    if (auto node = nodes_.find(id->rawValue()); node != nodes_.end()) return node->second.label;
  }
  return trimmed;
}

NodeID PersonResolver::resolveOrCreate(const std::string& name, const std::optional<std::string>& role) {
  const std::string trimmed = text::trimmingWhitespace(name);
  if (auto id = find(trimmed)) {
    learn(trimmed, role, *id);
    return *id;
  }
  const Node node{.id = NodeID("node_" + newUUIDText()),
                  .label = trimmed,
                  .payload = Person{.aliases = {trimmed}, .org = std::nullopt, .role = role},
                  .confidence = Confidence(kPersonConfidence),
                  .status = NodeStatus::confirmed,
                  .createdAt = now_,
                  .updatedAt = now_};
  store(node);
  if (!PersonIdentity::isGroup(trimmed)) exact_.insert_or_assign(PersonIdentity::normalize(trimmed), node.id);
  return node.id;
}

std::vector<std::pair<NodeID, std::string>> PersonResolver::resolveAll(const std::string& name,
                                                                       const std::optional<std::string>& role) {
  const std::vector<std::string> parts = PersonIdentity::splitGroup(name);
  std::vector<std::pair<NodeID, std::string>> result;
  for (const std::string& part : parts) {
    const NodeID id = resolveOrCreate(part, parts.size() < 2 ? role : std::nullopt);
    const bool seen = std::ranges::any_of(result, [&](const auto& entry) { return entry.first == id; });
    if (!seen) result.emplace_back(id, part);
  }
  return result;
}

std::vector<std::string> PersonResolver::surfaces(const NodeID& id, const std::string& adding) const {
  const auto node = nodes_.find(id.rawValue());
  if (node == nodes_.end()) return {adding};
  std::vector<std::string> names{node->second.label, adding};
  if (const Person* person = node->second.payload.as<Person>())
    names.insert(names.end(), person->aliases.begin(), person->aliases.end());
  return names;
}

void PersonResolver::learn(const std::string& name, const std::optional<std::string>& role, const NodeID& id) {
  const auto found = nodes_.find(id.rawValue());
  if (found == nodes_.end() || !found->second.payload.is<Person>()) return;
  Node node = found->second;
  Person& person = *node.payload.as<Person>();
  bool changed = false;
  if (!name.empty() && !PersonIdentity::isGroup(name)) {
    const std::string key = PersonIdentity::normalize(name);
    const bool known = std::ranges::any_of(
        person.aliases, [&](const std::string& alias) { return PersonIdentity::normalize(alias) == key; });
    if (!known) {
      person.aliases.push_back(name);
      exact_.insert_or_assign(key, id);
      changed = true;
    }
  }
  if (!person.role && role) {
    if (const std::string trimmed = text::trimmingWhitespace(*role); !trimmed.empty()) {
      person.role = trimmed;
      changed = true;
    }
  }
  if (!changed) return;
  node.updatedAt = now_;
  store(node);
}

void PersonResolver::store(const Node& node) {
  nodes_.insert_or_assign(node.id.rawValue(), node);
  pending_.insert_or_assign(node.id.rawValue(), node);
}

}  // namespace tessary::memory
