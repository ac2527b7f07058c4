// A throwaway library for each test: a vault, an index file and a support
// folder in a temporary folder, the handles pointed at them, the Trash in the
// same folder, and the indexer's calls and log lines recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary::docops::testing {

namespace fs = std::filesystem;

// The error the fault hooks throw.
struct InjectedFault : std::runtime_error {
  InjectedFault() : std::runtime_error("injected fault") {}
};

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("docops-" + newUUIDText());
    fs::create_directories(folder_ / "xdg");
    ::setenv("XDG_DATA_HOME", (folder_ / "xdg").c_str(), 1);
    AppHandles handles;
    handles.indexDocument = [this](const DocumentID& id) {
      std::lock_guard lock(mutex_);
      indexed_.push_back(id.rawValue());
    };
    installAppHandles(std::move(handles));
    ASSERT_TRUE(AppStores::setUpScratchVault(vault()));
  }

  void TearDown() override {
    IndexDatabase::clearFaultInjector();
    installAppHandles({});
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path vault() const { return folder_ / "vault"; }
  fs::path support() const { return folder_ / "vault" / "support"; }
  fs::path folder() const { return folder_; }
  IndexDatabase& db() { return *AppStores::index(); }
  MarkdownStore& markdown() { return *AppStores::markdown(); }

  std::vector<std::string> indexed() {
    std::lock_guard lock(mutex_);
    return indexed_;
  }

  // Makes the index database fail the named step (every time).
  static void failIndexStep(std::string step) {
    IndexDatabase::setFaultInjector([step](std::string_view name, const fs::path&) {
      if (name == step) throw InjectedFault();
    });
  }


 public:
  static Document makeDocument(const std::string& id, DocumentKind kind = DocumentKind::meeting,
                               const std::string& title = "Weekly sync") {
    Document d{DocumentID(id), kind, CaptureSource::live, title, {}, 60.0,
               Date::fromReferenceSeconds(700000000), Date::fromReferenceSeconds(700000000), "hash", {}, {}, {}};
    return d;
  }
  static Segment makeSegment(const std::string& id, const std::string& document, std::int64_t idx,
                             const std::string& text, std::optional<std::string> speaker = "Ana",
                             std::optional<double> start = std::nullopt) {
    Segment s{SegmentID(id), DocumentID(document)};
    s.idx = idx;
    s.text = text;
    s.speaker = std::move(speaker);
    s.tsStart = start ? start : std::optional<double>(static_cast<double>(idx) * 5);
    s.tsEnd = *s.tsStart + 4;
    return s;
  }
 protected:
  // A stored recording with a markdown file, a row and lines.
  void addRecording(const std::string& id, DocumentKind kind = DocumentKind::meeting,
                    std::vector<std::string> lines = {"Hello there.", "Send the draft by Friday."}) {
    auto doc = makeDocument(id, kind);
    markdown().write(doc, "body of " + id);
    db().upsert(doc);
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      segments.push_back(makeSegment(id + "-s" + std::to_string(i), id, static_cast<std::int64_t>(i), lines[i]));
    }
    db().insert(segments);
  }
  fs::path writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    files::writeFileAtomically(path, text);
    return path;
  }

 private:
  fs::path folder_;
  std::mutex mutex_;
  std::vector<std::string> indexed_;
};

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture()
      : sink_([this](std::string_view line) {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(line);
        }) {}
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool contains(std::string_view part) const {
    for (const auto& line : lines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  log::ScopedSink sink_;
};

}  // namespace tessary::docops::testing
