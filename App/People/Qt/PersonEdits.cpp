#include "App/People/Qt/PersonEdits.h"

#include "App/AppModel/Qt/PoolTask.h"
#include "App/People/Qt/PeopleChanges.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Log/Log.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {

namespace {

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    const auto comma = text.find(',', from);
    const std::string piece =
        text::trimmingWhitespace(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (!piece.empty()) out.push_back(piece);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

const std::string* field(const Vault::PersonBio& bio, const std::string& name) {
  if (name == "company") return &bio.company;
  if (name == "title") return &bio.title;
  if (name == "phone") return &bio.phone;
  if (name == "relationship") return &bio.relationship;
  return &bio.alsoKnownAs;
}

}  // namespace

std::vector<std::string> surfaces(const Vault::Person& person) {
  std::vector<std::string> names = {person.name};
  for (auto& alias : commaList(person.alsoKnownAs)) names.push_back(alias);
  return names;
}

std::set<std::string> clearedFields(const Vault::PersonBio& edited, const std::optional<Vault::PersonBio>& stored) {
  std::set<std::string> cleared = edited.cleared;
  for (const auto& key : Vault::PersonBio::fieldNames()) {
    if (stored && stored->cleared.contains(key) && field(edited, key)->empty()) cleared.insert(key);
    if (!field(edited, key)->empty()) cleared.erase(key);
  }
  return cleared;
}

QCoro::Task<PeopleWrite> PersonEdits::addPerson(std::string name, std::string role) {
  std::weak_ptr<int> alive = life_;
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(name);
  if (trimmed.empty()) co_return PeopleWrite::refused("A person needs a name.");
  const std::string trimmedRole = text::trimmingWhitespace(role);
  const Date now = host_.now();
  const Node node{NodeID("node_" + newUUIDText(LetterCase::lower)),
                  trimmed,
                  NodePayload(Person{{trimmed}, std::nullopt,
                                     trimmedRole.empty() ? std::nullopt : std::optional<std::string>(trimmedRole)}),
                  Confidence(1.0),
                  NodeStatus::confirmed,
                  now,
                  now};
  const auto index = host_.index;
  std::optional<indexdb::PersonCreation> created;
  std::optional<std::string> refusal;
  try {
    auto task = onPool([index, node] { return index->createPerson(node); });
    created = co_await std::move(task);
  } catch (const PersonError& error) {
    refusal = personErrorMessage(error, trimmed);
  } catch (const std::exception& error) {
    refusal = trimmed + " couldn’t be added: " + error.what();
  }
  if (alive.expired()) co_return PeopleWrite::refused("");
  if (refusal) co_return PeopleWrite::refused(*refusal);
  auto reload = host_.loadPeople();
  co_await std::move(reload);
  if (created->reusedExisting)
    co_return PeopleWrite::refused(created->node.label + " is already here, so this name was added to them instead.");
  co_return PeopleWrite::saved();
}

QCoro::Task<PeopleWrite> PersonEdits::updatePerson(std::string nodeID, std::string name, std::string role,
                                                   std::string notes) {
  std::weak_ptr<int> alive = life_;
  const std::string trimmedName = text::trimmingWhitespaceAndNewlines(name);
  const std::string trimmedRole = text::trimmingWhitespaceAndNewlines(role);
  const std::string trimmedNote = text::trimmingWhitespaceAndNewlines(notes);
  if (host_.people().stores.notesUnreadable)
    co_return PeopleWrite::refused("Your private notes couldn’t be read, so nothing was changed.");
  const auto index = host_.index;
  std::optional<Node> renamed;
  std::optional<std::string> refusal;
  try {
    auto task = onPool([index, nodeID, trimmedName, trimmedRole] {
      return index->renamePerson(NodeID(nodeID),
                                 trimmedName.empty() ? std::nullopt : std::optional<std::string>(trimmedName),
                                 trimmedRole);
    });
    renamed = co_await std::move(task);
    if (!renamed) refusal = "That person is no longer here, so the change wasn’t saved.";
  } catch (const PersonError& error) {
    refusal = personErrorMessage(error, trimmedName.empty() ? "That person" : trimmedName);
  } catch (const std::exception& error) {
    refusal = std::string("That change couldn’t be saved: ") + error.what();
  }
  if (alive.expired()) co_return PeopleWrite::refused("");
  if (refusal) co_return PeopleWrite::refused(*refusal);
  if (host_.renewSummaryRequest) host_.renewSummaryRequest(nodeID);

  auto& people = host_.people();
  const auto kept = people.stores.notes;
  if (trimmedNote.empty()) people.stores.notes.erase(nodeID);
  else people.stores.notes[nodeID] = trimmedNote;
  std::optional<PeopleWrite> partial;
  try {
    savePersonNotes(host_.supportDirectory, people, host_.storeHook);
  } catch (const SidecarError& error) {
    log::line("[people] private notes not saved: " + error.errorDescription());
    people.stores.notes = kept;
    partial = PeopleWrite::partial("The name and role were saved, but your private note wasn’t: " +
                                   error.errorDescription());
  }
  for (auto& dossier : host_.dossiers())
    if (dossier.nodeID == nodeID) {
      if (!trimmedName.empty()) dossier.name = trimmedName;
      dossier.role = trimmedRole;
      if (!partial) dossier.notes = trimmedNote;
      if (host_.dossiersChanged) host_.dossiersChanged();
      break;
    }
  co_return partial.value_or(PeopleWrite::saved());
}

PeopleWrite PersonEdits::setPersonBio(const std::string& rowID, const Vault::PersonBio& bio) {
  Vault::Person* dossier = nullptr;
  for (auto& person : host_.dossiers())
    if (person.id == rowID) dossier = &person;
  if (!dossier) return PeopleWrite::refused("That person is no longer here, so the change wasn’t saved.");
  if (!dossier->nodeID)
    return PeopleWrite::refused("That person isn’t saved in your library, so the change wasn’t saved.");
  auto& people = host_.people();
  const auto kept = people.stores.bios;
  const auto stored = kept.find(*dossier->nodeID);
  Vault::PersonBio next = bio;
  next.cleared = clearedFields(bio, stored == kept.end() ? std::nullopt : std::optional(stored->second));
  people.stores.bios[*dossier->nodeID] = next;
  try {
    savePersonBios(host_.supportDirectory, people, host_.storeHook);
  } catch (const SidecarError& error) {
    log::line("[people] change not saved: " + error.errorDescription());
    people.stores.bios = kept;
    return PeopleWrite::refused(error.errorDescription());
  }
  dossier->company = bio.company;
  dossier->title = bio.title;
  dossier->phone = bio.phone;
  dossier->relationship = bio.relationship;
  dossier->alsoKnownAs = bio.alsoKnownAs;
  if (host_.dossiersChanged) host_.dossiersChanged();
  return PeopleWrite::saved();
}

QCoro::Task<PeopleWrite> PersonEdits::setPersonAliases(std::string nodeID, std::string alsoKnownAs) {
  std::weak_ptr<int> alive = life_;
  const auto aliases = commaList(alsoKnownAs);
  const auto index = host_.index;
  std::optional<std::string> refusal;
  try {
    auto task = onPool([index, nodeID, aliases] { return index->setPersonAliases(NodeID(nodeID), aliases); });
    const auto updated = co_await std::move(task);
    if (!updated) refusal = "That person is no longer here, so the change wasn’t saved.";
  } catch (const PersonError& error) {
    refusal = personErrorMessage(error, "That person");
  } catch (const std::exception& error) {
    refusal = std::string("That change couldn’t be saved: ") + error.what();
  }
  if (alive.expired()) co_return PeopleWrite::refused("");
  if (refusal) co_return PeopleWrite::refused(*refusal);
  if (host_.renewSummaryRequest) host_.renewSummaryRequest(nodeID);
  auto reload = host_.loadPeople();
  co_await std::move(reload);
  co_return PeopleWrite::saved();
}

}  // namespace tessary::app
