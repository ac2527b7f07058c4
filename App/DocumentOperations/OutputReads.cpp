#include "App/DocumentOperations/OutputReads.h"

#include <algorithm>
#include <system_error>

#include "App/ContentServices/ClinicalReading.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/ErrorText.h"
#include "App/DocumentOperations/Trash.h"
#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Log/Log.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary::docops {
namespace fs = std::filesystem;

std::vector<Output> OutputHistory::newestFirst() const {
  if (kind == Case::unreadable) return {};
  std::vector<Output> rows(outputs.rbegin(), outputs.rend());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Output& a, const Output& b) { return a.createdAt > b.createdAt; });
  return rows;
}

OutputHistory fetchOutputHistory(const std::string& documentID) {
  if (documentID.empty()) return {};
  try {
    return {OutputHistory::Case::loaded, AppStores::index()->outputs(DocumentID(documentID)), {}};
  } catch (...) {
    log::line("outputs", documentID + " history unreadable: " + errorText(std::current_exception()));
    return {OutputHistory::Case::unreadable, {}, OutputHistory::kUnreadable};
  }
}

std::optional<std::int64_t> currentTranscriptRevision(const std::string& documentID) {
  if (documentID.empty()) return std::nullopt;
  try {
    return AppStores::index()->snapshot(DocumentID(documentID)).transcriptRevision;
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<Output> fetchOutputs(const std::string& documentID, const std::string& label) {
  try {
    return AppStores::index()->outputs(DocumentID(documentID));
  } catch (...) {
    log::line(label, "outputs for " + documentID + " could not be read: " + errorText(std::current_exception()));
    return {};
  }
}

fs::path outputFileLocation(const std::string& path) {
  try {
    auto root = files::resolvedPath(MarkdownStore::storageRoot());
    auto file = files::confinedPath(root, path);
    if (file == root) throw TessaryError::invalidInput(path);
    return file;
  } catch (const TessaryError&) {
    throw TessaryError::unsupported("refusing to remove a derived file outside the vault: " + path);
  }
}

std::string readOutputText(const std::optional<std::string>& path) {
  if (!path || path->empty()) return {};
  try {
    return text::trimmingWhitespaceAndNewlines(files::readFile(outputFileLocation(*path)));
  } catch (...) {
    return {};
  }
}

namespace {

// A clinical-note summary: its category, mode or recorded template names a clinical format.
bool isClinicalNote(const Output& output) {
  if (const auto* summary = output.kind.as<OutputKind::Summary>()) {
    if (clinicalNoteFormat(summary->category)) return true;
  }
  if (output.mode && clinicalNoteFormat(text::lowercased(*output.mode))) return true;
  if (output.templateRecipe) {
    for (const char* key : {"soap", "dap", "birp"}) {
      const auto* format = clinicalNoteFormat(key);
      if (format && text::equalsCaseInsensitive(output.templateRecipe->name, format->name)) return true;
    }
  }
  return false;
}

}  // namespace

LatestSummary latestSummary(const std::vector<Output>& outputs) {
  auto found = std::find_if(outputs.rbegin(), outputs.rend(),
                            [](const Output& o) { return o.kind.is<OutputKind::Summary>(); });
  if (found == outputs.rend() || !found->path) return {};
  LatestSummary summary;
  summary.text = readOutputText(found->path);
  summary.isClinical = !summary.text.empty() && isClinicalNote(*found);
  return summary;
}

void deleteOutputRow(const Output& output) { AppStores::index()->deleteOutput(output.id); }

std::optional<std::string> removeOutputFile(const Output& output) {
  if (!output.path || output.path->empty()) return std::nullopt;
  fs::path file;
  try {
    file = outputFileLocation(*output.path);
  } catch (const TessaryError& e) {
    log::line("outputs", output.id.rawValue() + " file not removed: " + e.message());
    return e.message();
  }
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return std::nullopt;
  try {
    moveToTrash(file);
  } catch (const std::exception& e) {
    log::line("outputs", output.id.rawValue() + " file not removed: " + e.what());
    return std::string(e.what());
  }
  if (fs::exists(fs::symlink_status(file, ec))) return std::string("it is still on disk");
  return std::nullopt;
}

}  // namespace tessary::docops
