// An in-memory document store for pipeline tests: records every call in
// order and fails any operation named in `failing` (or through `failWhen`).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pipelines/Ports/DocumentStore.h"

namespace tessary::pipelines::testing {

struct StoreFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeDocumentStore : public DocumentStore {
 public:
  using DocumentStore::recordOutput;

  // Operation names: "create", "appendSegments", "segments", "readSource",
  // "recordOutput", "writeTranscript", "writeDerived", "deleteDocument",
  // "removeDerived".
  std::set<std::string> failing;
  // Asked before each call with the operation and a running count of its
  // calls (from 1); true makes the call fail.
  std::function<bool(const std::string& operation, int call)> failWhen;

  // What a source read returns (when `readSource` is not failing).
  SourceRead source;
  // What `writeDerived` returns.
  std::string derivedPath = "/library/notes/derived.md";
  // Run at the start of `writeDerived`, e.g. to erase the library meanwhile.
  std::function<void()> onWriteDerived;

  void create(const Document& document) override {
    step("create");
    std::lock_guard lock(mutex_);
    documents.push_back(document);
  }
  void appendSegments(const std::vector<Segment>& added) override {
    step("appendSegments");
    std::lock_guard lock(mutex_);
    appended.insert(appended.end(), added.begin(), added.end());
  }
  std::vector<Segment> segments(const DocumentID&) override {
    step("segments");
    return source.segments;
  }
  SourceRead readSource(const DocumentID&) override {
    step("readSource");
    return source;
  }
  void recordOutput(const Output& output) override {
    step("recordOutput");
    std::lock_guard lock(mutex_);
    outputs.push_back(output);
  }
  void recordOutput(const Output& output, const std::optional<SourceSnapshot>& ifCurrent) override {
    step("recordOutput");
    std::lock_guard lock(mutex_);
    outputs.push_back(output);
    recordedSnapshots.push_back(ifCurrent);
  }
  void writeTranscript(const Document& document, const std::string& body,
                       const std::vector<Segment>& written) override {
    step("writeTranscript");
    std::lock_guard lock(mutex_);
    documents.push_back(document);
    bodies.push_back(body);
    appended.insert(appended.end(), written.begin(), written.end());
  }
  std::string writeDerived(const OutputKind&, const DocumentID&, const std::optional<Language>&,
                           const std::string& body) override {
    if (onWriteDerived) onWriteDerived();
    step("writeDerived");
    std::lock_guard lock(mutex_);
    derivedBodies.push_back(body);
    if (!derivedPath.empty()) files.insert(derivedPath);
    return derivedPath;
  }
  void deleteDocument(const DocumentID& id) override {
    step("deleteDocument");
    std::lock_guard lock(mutex_);
    deleted.push_back(id);
  }
  void removeDerived(const std::string& path) override {
    step("removeDerived");
    std::lock_guard lock(mutex_);
    files.erase(path);
    removed.push_back(path);
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int callCount(const std::string& operation) const {
    std::lock_guard lock(mutex_);
    auto found = counts_.find(operation);
    return found == counts_.end() ? 0 : found->second;
  }

  std::vector<Document> documents;
  std::vector<Segment> appended;
  std::vector<std::string> bodies;
  std::vector<Output> outputs;
  std::vector<std::optional<SourceSnapshot>> recordedSnapshots;
  std::vector<std::string> derivedBodies;
  std::set<std::string> files;  // derived files on "disk"
  std::vector<DocumentID> deleted;
  std::vector<std::string> removed;

 private:
  void step(const std::string& operation) {
    int call = 0;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(operation);
      call = ++counts_[operation];
    }
    if (failing.contains(operation) || (failWhen && failWhen(operation, call))) {
      throw StoreFailure(operation + " failed");
    }
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<std::string, int> counts_;
};

}  // namespace tessary::pipelines::testing
