#include "Capture/MeetingJob/MeetingJobStore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Files/TestProcessGuard.h"
#include "Core/Json/Coding.h"

namespace tessary::capture {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kComponent = "MeetingJobStore";

struct Settings {
  std::mutex mutex;
  std::optional<fs::path> rootOverride;
  files::FaultHook faultHook;
};

Settings& settings() {
  static Settings shared;
  return shared;
}

files::FaultHook currentHook() {
  std::lock_guard lock(settings().mutex);
  return settings().faultHook;
}

// The system's description of the error that stopped a step.
std::string describe(const std::exception& error) {
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message();
  if (const auto* decoding = dynamic_cast<const json::DecodingError*>(&error)) return decoding->description();
  return error.what();
}

std::string message(const fs::path& path, const std::exception& error) {
  return path.string() + ": " + describe(error);
}

bool isNotFound(const std::exception& error) {
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  return system && system->code() == std::errc::no_such_file_or_directory;
}

// The job file of an id, or the error `refuse` makes of an id that cannot name one.
template <class Refuse>
fs::path checkedJobFile(const std::string& documentID, const fs::path& folder, Refuse refuse) {
  try {
    return MeetingJobStore::jobFile(documentID, folder);
  } catch (const std::exception& error) {
    throw refuse(message(folder / (documentID + ".json"), error));
  }
}

std::optional<MeetingJob> readJob(const std::string& documentID, const fs::path& file,
                                  const files::FaultHook& hook) {
  std::string bytes;
  try {
    files::runFaultHook(hook, "read", file);
    bytes = files::readFile(file);
  } catch (const std::exception& error) {
    if (isNotFound(error)) return std::nullopt;
    throw MeetingJobStoreError::unreadable(documentID, message(file, error));
  }
  try {
    files::runFaultHook(hook, "decode", file);
    return json::decodeText<MeetingJob>(bytes);
  } catch (const std::exception& error) {
    throw MeetingJobStoreError::unreadable(documentID, message(file, error));
  }
}

}  // namespace

fs::path MeetingJobStore::root(const fs::path& base) {
  std::lock_guard lock(settings().mutex);
  return settings().rootOverride.value_or(base / "meeting_jobs");
}

void MeetingJobStore::setRootOverride(std::optional<fs::path> folder) {
  std::lock_guard lock(settings().mutex);
  settings().rootOverride = std::move(folder);
}

void MeetingJobStore::setFaultInjector(files::FaultHook hook) {
  std::lock_guard lock(settings().mutex);
  settings().faultHook = std::move(hook);
}

fs::path MeetingJobStore::jobFile(const std::string& documentID, const fs::path& folder) {
  return folder / (files::checkedPathComponent(documentID) + ".json");
}

void MeetingJobStore::save(const MeetingJob& job, const fs::path& folder) {
  files::guardAgainstProductionData(folder, kComponent);
  const fs::path file = checkedJobFile(job.documentID(), folder, MeetingJobStoreError::writeFailed);
  const files::FaultHook hook = currentHook();
  try {
    files::createDirectories(folder, hook);
  } catch (const std::exception& error) {
    throw MeetingJobStoreError::directoryUnavailable(message(folder, error));
  }
  std::string bytes;
  try {
    files::runFaultHook(hook, "encode", file);
    bytes = json::encodeText(job);
  } catch (const std::exception& error) {
    throw MeetingJobStoreError::encodeFailed(message(file, error));
  }
  try {
    // Replaces the file in one rename after flushing it, then flushes the
    // folder so the rename survives a power loss.
    files::writeFileAtomically(file, bytes, hook);
  } catch (const std::exception& error) {
    throw MeetingJobStoreError::writeFailed(message(file, error));
  }
}

std::optional<MeetingJob> MeetingJobStore::load(const std::string& documentID, const fs::path& folder) {
  files::guardAgainstProductionData(folder, kComponent);
  const fs::path file = checkedJobFile(documentID, folder, [&](std::string text) {
    return MeetingJobStoreError::unreadable(documentID, std::move(text));
  });
  return readJob(documentID, file, currentHook());
}

MeetingJobListing MeetingJobStore::all(const fs::path& folder) {
  files::guardAgainstProductionData(folder, kComponent);
  std::error_code missing;
  if (fs::symlink_status(folder, missing).type() == fs::file_type::not_found) return {};
  const files::FaultHook hook = currentHook();

  std::vector<std::string> names;
  try {
    files::runFaultHook(hook, "read", folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
  } catch (const std::exception& error) {
    throw MeetingJobStoreError::directoryUnavailable(message(folder, error));
  }
  std::sort(names.begin(), names.end());

  MeetingJobListing listing;
  for (const std::string& name : names) {
    if (!name.ends_with(".json")) continue;
    try {
      if (auto job = readJob(name.substr(0, name.size() - 5), folder / name, hook)) {
        listing.jobs.push_back(std::move(*job));
      }
    } catch (const MeetingJobStoreError&) {
      listing.unreadable.push_back(name);
    }
  }
  std::stable_sort(listing.jobs.begin(), listing.jobs.end(),
                   [](const MeetingJob& a, const MeetingJob& b) { return a.startedAt > b.startedAt; });
  return listing;
}

std::vector<MeetingJob> MeetingJobStore::interrupted(const fs::path& folder) {
  std::vector<MeetingJob> jobs = all(folder).jobs;
  std::erase_if(jobs, [](const MeetingJob& job) { return job.isTerminal(); });
  return jobs;
}

void MeetingJobStore::remove(const std::string& documentID, const fs::path& folder) {
  files::guardAgainstProductionData(folder, kComponent);
  const fs::path file = checkedJobFile(documentID, folder, MeetingJobStoreError::removeFailed);
  try {
    files::runFaultHook(currentHook(), "remove", file);
  } catch (const std::exception& error) {
    // Even a "no such file" from the hook is a failed removal.
    throw MeetingJobStoreError::removeFailed(message(file, error));
  }
  // unlink, not remove: a folder that happens to carry the name is not deleted.
  if (::unlink(file.c_str()) != 0) {
    const int error = errno;
    if (error != ENOENT) {
      throw MeetingJobStoreError::removeFailed(file.string() + ": " + std::generic_category().message(error));
    }
  }
}

}  // namespace tessary::capture
