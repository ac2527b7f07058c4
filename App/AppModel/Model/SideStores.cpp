#include "App/AppModel/Model/SideStores.h"

#include <cstdio>
#include <system_error>

#include "App/AppModel/Model/ListOrders.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/Decoder.h"
#include "Core/Json/JsonText.h"
#include "Core/Log/Log.h"

namespace tessary::app {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kSummariesLabel = "relationship summaries";

StringDictionary decodeStringDictionary(const json::Value& j) {
  const json::Decoder d(j);
  d.requireObject();
  StringDictionary out;
  for (const auto& [key, value] : j.items()) out[key] = d.at(key).string();
  return out;
}

template <class T>
std::map<std::string, T> decodeObjectOf(const json::Value& j, auto decodeOne) {
  const json::Decoder d(j);
  d.requireObject();
  std::map<std::string, T> out;
  for (const auto& [key, value] : j.items()) out[key] = decodeOne(d.at(key));
  return out;
}

std::string reasonOf(const std::exception& error) {
  if (const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&error)) return fsError->code().message();
  return error.what();
}

}  // namespace

std::optional<json::Value> readSidecarDocument(std::string_view label, const fs::path& path,
                                              const files::FaultHook& hook) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec)) && !ec) return std::nullopt;
  std::string bytes;
  try {
    files::runFaultHook(hook, "read", path);
    bytes = files::readFile(path);
  } catch (const fs::filesystem_error& error) {
    if (error.code() == std::errc::no_such_file_or_directory) return std::nullopt;
    throw SidecarError::unreadable(std::string(label));
  } catch (...) {
    throw SidecarError::unreadable(std::string(label));
  }
  if (bytes.empty()) throw SidecarError::unreadable(std::string(label));
  try {
    files::runFaultHook(hook, "decode", path);
    return json::parse(bytes);
  } catch (...) {
    throw SidecarError::unreadable(std::string(label));
  }
}

std::optional<StringDictionary> readStringDictionarySidecar(std::string_view label, const fs::path& path,
                                                            const files::FaultHook& hook) {
  return readSidecarJSON<StringDictionary>(label, path, decodeStringDictionary, hook);
}

std::optional<SummaryRecords> readSummaryRecordsSidecar(std::string_view label, const fs::path& path,
                                                        const files::FaultHook& hook) {
  return readSidecarJSON<SummaryRecords>(
      label, path,
      [](const json::Value& j) {
        return decodeObjectOf<SummaryRecord>(j, [](const json::Decoder& d) { return SummaryRecord::fromJson(d); });
      },
      hook);
}

std::optional<PersonBios> readPersonBiosSidecar(std::string_view label, const fs::path& path,
                                                const files::FaultHook& hook) {
  return readSidecarJSON<PersonBios>(
      label, path, [](const json::Value& j) { return decodeObjectOf<Vault::PersonBio>(j, decodePersonBio); }, hook);
}

std::optional<SummaryMeta> readSummaryMetaSidecar(std::string_view label, const fs::path& path,
                                                  const files::FaultHook& hook) {
  return readSidecarJSON<SummaryMeta>(
      label, path, [](const json::Value& j) { return SummaryMeta::fromJson(json::Decoder(j)); }, hook);
}

std::optional<std::vector<PendingPersonOp>> readPendingPersonOps(const fs::path& path, const files::FaultHook& hook) {
  return readSidecarJSON<std::vector<PendingPersonOp>>(
      "pending people changes", path,
      [](const json::Value& j) {
        std::vector<PendingPersonOp> ops;
        for (const auto& e : json::Decoder(j).elements()) ops.push_back(PendingPersonOp::fromJson(e));
        return ops;
      },
      hook);
}

void writeSidecar(std::string_view label, const fs::path& path, const json::Json& value, bool unreadable,
                  const files::FaultHook& hook) {
  if (unreadable) throw SidecarError::wouldOverwriteUnreadable(std::string(label));
  try {
    files::createDirectories(path.parent_path(), hook);
    files::runFaultHook(hook, "encode", path);
    const std::string bytes = json::serialize(value);
    files::writeFileAtomically(path, bytes, hook);
  } catch (const std::exception& error) {
    throw SidecarError::unwritable(std::string(label), reasonOf(error));
  }
}

json::Json encodeStringDictionary(const StringDictionary& value) {
  json::Json j = json::Json::object();
  for (const auto& [k, v] : value) j[k] = v;
  return j;
}

json::Json encodeSummaryRecords(const SummaryRecords& value) {
  json::Json j = json::Json::object();
  for (const auto& [k, v] : value) j[k] = v.toJson();
  return j;
}

json::Json encodePersonBio(const Vault::PersonBio& bio) {
  json::Json j = json::Json::object();
  j["company"] = bio.company;
  j["title"] = bio.title;
  j["phone"] = bio.phone;
  j["relationship"] = bio.relationship;
  j["alsoKnownAs"] = bio.alsoKnownAs;
  j["cleared"] = json::Json::array();
  for (const auto& c : bio.cleared) j["cleared"].push_back(c);
  return j;
}

json::Json encodePersonBios(const PersonBios& value) {
  json::Json j = json::Json::object();
  for (const auto& [k, v] : value) j[k] = encodePersonBio(v);
  return j;
}

Vault::PersonBio decodePersonBio(const json::Decoder& d) {
  Vault::PersonBio bio;
  bio.company = d.at("company").string();
  bio.title = d.at("title").string();
  bio.phone = d.at("phone").string();
  bio.relationship = d.at("relationship").string();
  bio.alsoKnownAs = d.at("alsoKnownAs").string();
  for (const auto& e : d.at("cleared").elements()) bio.cleared.insert(e.string());
  return bio;
}

fs::path personOpsJournalURL(const fs::path& supportDirectory) {
  return supportDirectory / sidecar::kPersonOpsJournal;
}

std::optional<SummaryRecords> migrateLegacySummaries(const fs::path& supportDirectory, const files::FaultHook& hook) {
  std::optional<StringDictionary> old;
  try {
    old = readStringDictionarySidecar(kSummariesLabel, supportDirectory / sidecar::kPersonSummaries, hook);
  } catch (const SidecarError&) {
    return std::nullopt;
  }
  if (!old) return std::nullopt;
  const SummaryMeta meta =
      readSummaryMetaSidecar("summary history", supportDirectory / sidecar::kPersonSummaryMeta, hook)
          .value_or(SummaryMeta{});
  const std::set<std::string> authored(meta.authored.begin(), meta.authored.end());

  SummaryRecords records;
  for (const auto& [id, text] : *old) {
    SummaryRecord r;
    r.text = text;
    r.origin = authored.contains(id) ? SummaryRecord::Origin::authored : SummaryRecord::Origin::generated;
    if (auto f = meta.fingerprints.find(id); f != meta.fingerprints.end()) r.fingerprint = f->second;
    records[id] = r;
  }
  for (const auto& id : meta.cleared) {
    auto [it, inserted] = records.try_emplace(id, SummaryRecord{"", SummaryRecord::Origin::cleared, std::nullopt});
    it->second.origin = SummaryRecord::Origin::cleared;
  }
  return records;
}

PersonStores loadPersonStores(const fs::path& supportDirectory, const files::FaultHook& hook) {
  PersonStores stores;
  std::vector<std::string> unreadable;

  try {
    stores.notes = readStringDictionarySidecar("private notes", supportDirectory / sidecar::kPersonNotes, hook)
                       .value_or(StringDictionary{});
  } catch (const SidecarError&) {
    stores.notesUnreadable = true;
    unreadable.push_back("private notes");
  }

  try {
    stores.summaries =
        readSummaryRecordsSidecar(kSummariesLabel, supportDirectory / sidecar::kPersonSummaries, hook)
            .value_or(SummaryRecords{});
  } catch (const SidecarError&) {
    std::optional<SummaryRecords> migrated;
    try {
      migrated = migrateLegacySummaries(supportDirectory, hook);
    } catch (const SidecarError&) {
    }
    if (migrated) {
      stores.summaries = *migrated;
      try {
        writeSidecar(kSummariesLabel, supportDirectory / sidecar::kPersonSummaries, encodeSummaryRecords(*migrated),
                     false, hook);
        std::error_code ignored;
        fs::remove(supportDirectory / sidecar::kPersonSummaryMeta, ignored);
      } catch (const SidecarError& error) {
        log::line(std::string("[loadPersonStores] summaries migrated in memory but not written: ") +
                   error.errorDescription());
      }
    } else {
      stores.summariesUnreadable = true;
      unreadable.push_back(std::string(kSummariesLabel));
    }
  }

  try {
    stores.bios =
        readPersonBiosSidecar("contact details", supportDirectory / sidecar::kPersonBio, hook).value_or(PersonBios{});
  } catch (const SidecarError&) {
    stores.biosUnreadable = true;
    unreadable.push_back("contact details");
  }

  if (!unreadable.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < unreadable.size(); ++i) joined += (i ? " and " : "") + unreadable[i];
    stores.problem = "Your " + joined + " couldn’t be read, so editing them is paused. Nothing was changed.";
  }
  return stores;
}

std::string hexDigest(const std::vector<unsigned char>& digest) {
  std::string out;
  out.reserve(digest.size() * 2);
  char buf[3];
  for (unsigned char b : digest) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

std::vector<std::string> scopeCalendarIDs(const std::vector<std::string>& ids, CalendarProviderKind provider) {
  const std::string prefix = provider == CalendarProviderKind::eventkit ? "eventkit|" : "fake|";
  std::vector<std::string> out;
  for (const auto& id : ids) out.push_back(id.find('|') != std::string::npos ? id : prefix + id);
  return out;
}

bool datedTitlePrecedes(const std::pair<Date, std::string>& a, const std::pair<Date, std::string>& b) {
  if (a.first != b.first) return a.first < b.first;
  return plainTextLess(a.second, b.second);
}

}  // namespace tessary::app
