#include "App/People/Model/SideStoreCarryOver.h"

#include "App/DiarizationComposition/VoiceprintStore.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Log/Log.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::app {

namespace {

// The merged "also known as" list: the survivor's entries, then the absorbed
// person's, trimmed, blank and case-insensitive repeats dropped.
std::string mergedAlsoKnownAs(const std::string& survivor, const std::string& absorbed) {
  std::vector<std::string> kept;
  for (const std::string* list : {&survivor, &absorbed}) {
    std::size_t from = 0;
    while (from <= list->size()) {
      const auto comma = list->find(',', from);
      const std::string entry =
          text::trimmingWhitespace(list->substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (!entry.empty() && std::none_of(kept.begin(), kept.end(), [&](const std::string& k) {
            return text::equalsCaseInsensitive(k, entry);
          }))
        kept.push_back(entry);
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) joined += (i ? ", " : "") + kept[i];
  return joined;
}

std::string* bioField(Vault::PersonBio& bio, const std::string& name) {
  if (name == "company") return &bio.company;
  if (name == "title") return &bio.title;
  if (name == "phone") return &bio.phone;
  if (name == "relationship") return &bio.relationship;
  return &bio.alsoKnownAs;
}

struct VoiceOwnershipUnreadable {};

void updateVoiceOwnership(const PendingPersonOp& op, const SurfaceOwners& owners, VoiceprintStore& voices) {
  std::vector<std::string> names;
  for (const auto& name : op.fromNames)
    if (!text::trimmingWhitespace(name).empty()) names.push_back(name);
  if (names.empty()) return;
  if (op.kind == PendingPersonOp::Kind::merge && !op.intoName) return;
  if (!owners) throw VoiceOwnershipUnreadable{};
  std::set<std::string> involved = {op.from};
  if (op.into) involved.insert(*op.into);
  for (const auto& name : names) {
    if (const auto entry = owners->find(PersonIdentity::normalize(name)); entry != owners->end()) {
      bool someoneElse = false;
      for (const auto& id : entry->second)
        if (!involved.contains(id)) someoneElse = true;
      if (someoneElse) continue;
    }
    if (op.kind == PendingPersonOp::Kind::remove) voices.removeVoiceprints(name);
    else voices.renameVoiceprint(name, *op.intoName);
  }
}

}  // namespace

void dropPersonSideStores(PeopleStores& people, const PendingPersonOp& op) {
  people.stores.notes.erase(op.from);
  people.stores.summaries.erase(op.from);
  people.stores.bios.erase(op.from);
  people.summaryProblem.erase(op.from);
}

void mergePersonSideStores(PeopleStores& people, const PendingPersonOp& op) {
  if (!op.into) return;
  const std::string& from = op.from;
  const std::string& into = *op.into;
  auto& notes = people.stores.notes;
  if (const auto absorbed = notes.find(from); absorbed != notes.end()) {
    const std::string moved = text::trimmingWhitespaceAndNewlines(absorbed->second);
    if (!moved.empty()) {
      const auto kept = notes.find(into);
      const std::string own = kept == notes.end() ? "" : text::trimmingWhitespaceAndNewlines(kept->second);
      notes[into] = own.empty() ? moved : own + "\n" + moved;
    }
    notes.erase(from);
  }

  auto& summaries = people.stores.summaries;
  const auto keeps = [](const SummaryRecord& r) {
    return r.origin == SummaryRecord::Origin::authored || r.origin == SummaryRecord::Origin::cleared;
  };
  const auto survivorRecord = summaries.find(into);
  if (survivorRecord == summaries.end() || !keeps(survivorRecord->second)) {
    const auto absorbedRecord = summaries.find(from);
    if (absorbedRecord != summaries.end() && keeps(absorbedRecord->second)) summaries[into] = absorbedRecord->second;
    else summaries.erase(into);
  }
  summaries.erase(from);
  people.summaryProblem.erase(from);

  auto& bios = people.stores.bios;
  Vault::PersonBio survivor = bios.contains(into) ? bios.at(into) : Vault::PersonBio{};
  const auto absorbed = bios.find(from);
  for (const auto& field : Vault::PersonBio::fieldNames()) {
    if (bioField(survivor, field)->empty() && !survivor.cleared.contains(field) && absorbed != bios.end() &&
        absorbed->second.cleared.contains(field))
      survivor.cleared.insert(field);
  }
  if (absorbed != bios.end()) {
    Vault::PersonBio other = absorbed->second;
    for (const char* field : {"company", "title", "phone", "relationship"})
      if (bioField(survivor, field)->empty() && !survivor.cleared.contains(field))
        *bioField(survivor, field) = *bioField(other, field);
    survivor.alsoKnownAs = mergedAlsoKnownAs(survivor.alsoKnownAs, other.alsoKnownAs);
  }
  bios[into] = survivor;
  bios.erase(from);
}

void savePersonNotes(const std::filesystem::path& dir, const PeopleStores& people, const files::FaultHook& hook) {
  writeSidecar("private notes", dir / sidecar::kPersonNotes, encodeStringDictionary(people.stores.notes),
               people.stores.notesUnreadable, hook);
}

void savePersonSummaries(const std::filesystem::path& dir, const PeopleStores& people, const files::FaultHook& hook) {
  writeSidecar("relationship summaries", dir / sidecar::kPersonSummaries,
               encodeSummaryRecords(people.stores.summaries), people.stores.summariesUnreadable, hook);
}

void savePersonBios(const std::filesystem::path& dir, const PeopleStores& people, const files::FaultHook& hook) {
  writeSidecar("contact details", dir / sidecar::kPersonBio, encodePersonBios(people.stores.bios),
               people.stores.biosUnreadable, hook);
}

PeopleWrite applyPersonOpToSideStores(PeopleStores& people, const PendingPersonOp& op, const SurfaceOwners& owners,
                                      const std::filesystem::path& dir, VoiceprintStore& voices,
                                      const files::FaultHook& hook) {
  if (op.kind == PendingPersonOp::Kind::remove) dropPersonSideStores(people, op);
  else mergePersonSideStores(people, op);
  try {
    savePersonNotes(dir, people, hook);
    savePersonSummaries(dir, people, hook);
    savePersonBios(dir, people, hook);
  } catch (const SidecarError& error) {
    log::line(std::string("[people] people not saved: ") + error.errorDescription());
    return PeopleWrite::refused(error.errorDescription());
  } catch (const std::exception& error) {
    log::line(std::string("[people] people not saved: ") + error.what());
    return PeopleWrite::refused("That people couldn’t be saved.");
  }
  try {
    updateVoiceOwnership(op, owners, voices);
  } catch (const VoiceOwnershipUnreadable&) {
    return PeopleWrite::refused(
        "Tessary couldn’t check who currently answers to their name, so their learned voice was left alone.");
  } catch (...) {
    return PeopleWrite::refused("Their learned voice couldn’t be updated.");
  }
  return PeopleWrite::saved();
}

}  // namespace tessary::app
