// Shared set-up of the retrieval-row tests: documents at a chosen generation
// and creation time, rows to write, and a sink that keeps the log lines.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Log/Log.h"
#include "IndexDatabaseFixture.h"
#include "Storage/IndexDatabase/ChunkRow.h"
#include "Storage/IndexDatabase/DocRepRow.h"
#include "Storage/IndexDatabase/TurnRow.h"

namespace tessary::testing {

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
  bool contains(std::string_view prefix) const {
    for (const std::string& line : lines()) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  log::ScopedSink sink_;
};

class RetrievalTest : public IndexDatabaseTest {
 protected:
  // A document created at `createdAt` (seconds since 2001) whose
  // source_generation is `generation`.
  void addDocument(const std::string& id, std::int64_t generation = 1, double createdAt = 700000000,
                   DocumentKind kind = DocumentKind::meeting) {
    db().upsert(makeDocument(id, "Weekly sync", createdAt, kind));
    setGeneration(id, generation);
  }
  void setGeneration(const std::string& id, std::int64_t generation) {
    execute("UPDATE documents SET source_generation = ? WHERE id = ?", generation, id);
  }
  // A transcript segment written behind the service's back, so the tests
  // depend only on the segments table.
  void addSegment(const std::string& id, const std::string& document, std::int64_t idx,
                  const std::string& text) {
    execute("INSERT INTO segments(id, document_id, idx, text, json) VALUES(?, ?, ?, ?, '{}')", id, document,
            idx, text);
  }

  static Date created(double secondsSince2001) { return Date::fromReferenceSeconds(secondsSince2001); }

  static ChunkRow chunk(const std::string& document, std::int64_t idx, const std::string& text,
                        std::optional<std::vector<float>> embedding = std::vector<float>{0.5f, -1.0f},
                        const std::string& docKind = "meeting") {
    ChunkRow row;
    row.id = document + "#" + std::to_string(idx);
    row.schemaVersion = 1;
    row.documentID = document;
    row.docKind = docKind;
    row.sourceHash = "hash-" + document;
    row.idx = idx;
    row.text = text;
    row.indexText = text;
    row.contextText = "context: " + text;
    row.embDim = embedding ? static_cast<std::int64_t>(embedding->size()) : 0;
    row.embVersion = embedding ? std::optional<std::string>("contextual-1") : std::nullopt;
    row.embedding = std::move(embedding);
    return row;
  }

  static TurnRow turn(const std::string& document, std::int64_t idx, const std::string& contextText,
                      std::optional<std::string> speaker = "Ana") {
    return TurnRow{.id = document + "/t" + std::to_string(idx),
                   .documentID = document,
                   .idx = idx,
                   .speaker = std::move(speaker),
                   .tsStart = idx * 10.0,
                   .tsEnd = idx * 10.0 + 9.5,
                   .text = "words of turn " + std::to_string(idx),
                   .contextText = contextText};
  }

  static DocRepRow docRep(const std::string& document, const std::string& text,
                          std::optional<std::vector<float>> embedding = std::vector<float>{1.0f, 2.0f},
                          double createdAt = 700000000) {
    return DocRepRow{.documentID = document,
                     .schemaVersion = 1,
                     .docKind = "meeting",
                     .text = text,
                     .embedding = embedding,
                     .embVersion = embedding ? std::optional<std::string>("contextual-1") : std::nullopt,
                     .embDim = embedding ? static_cast<std::int64_t>(embedding->size()) : 0,
                     .sourceHash = "hash-" + document,
                     .docCreatedAt = created(createdAt)};
  }

  template <class Row>
  static std::vector<std::string> idsOf(const std::vector<Row>& rows) {
    std::vector<std::string> ids;
    for (const Row& row : rows) {
      if constexpr (requires { row.row; }) {
        ids.push_back(row.row.id);
      } else {
        ids.push_back(row.id);
      }
    }
    return ids;
  }

  // Fails the one operation that passes `step` to the fault hook.
  static void failAtStep(const std::string& step) {
    IndexDatabase::setFaultInjector([step](std::string_view name, const std::filesystem::path&) {
      if (name == step) throw std::runtime_error("injected failure at " + step);
    });
  }
};

}  // namespace tessary::testing
