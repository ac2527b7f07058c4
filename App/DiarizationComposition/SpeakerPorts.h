// What the speaker operations need of their neighbours, as small interfaces:
// the memory indexer, the user's vocabulary, and the one-operation-per-recording
// guard of the document operations. The
// application wires the real services in; tests pass fakes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Segment.h"

namespace tessary::speakers {

// The memory indexer: indexes a recording now. Its outcome is its own (it
// keeps a retry list); the speaker operations ignore it.
class DocumentIndexer {
 public:
  virtual ~DocumentIndexer() = default;
  virtual void index(const DocumentID& documentID) = 0;
};

// The user's vocabulary rules as read for one transcription.
class VocabularyRules {
 public:
  virtual ~VocabularyRules() = default;
  // False when the vocabulary file could not be read (then no rules apply).
  virtual bool isAvailable() const = 0;
  // The segments, same count and order, with the rules applied to their text.
  virtual std::vector<Segment> apply(const std::vector<Segment>& segments) const = 0;
};

// Reads the current vocabulary; never throws (an unreadable file gives
// rules that are not available).
using VocabularySource = std::function<std::shared_ptr<const VocabularyRules>()>;

// The guard that lets one long operation run per recording.
class SpeakerOperationGuard {
 public:
  virtual ~SpeakerOperationGuard() = default;

  // Claims the recording's one-operation slot (kind "speakers"), shows
  // `status`, runs `body` and releases the claim. When another long operation
  // holds the recording the body does not run and the answer is that
  // operation's label ("" when it has none).
  virtual std::optional<std::string> runExclusive(const DocumentID& documentID, std::string_view status,
                                                  const std::function<void()>& body) = 0;
};

}  // namespace tessary::speakers
