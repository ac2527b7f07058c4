// Shared pieces of the vault tests.
#pragma once

#include <cstdint>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Domain/Document.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary::vault::testing {

using files::testing::TemporaryFolder;

// A date that the front matter keeps exactly: whole milliseconds.
inline Date dateAtMilliseconds(std::int64_t referenceMilliseconds) {
  return Date::fromReferenceSeconds(static_cast<double>(referenceMilliseconds) / 1000.0);
}

inline Document sampleDocument(std::string id = "doc_1", DocumentKind kind = DocumentKind::meeting) {
  return Document{
      .id = DocumentID(std::move(id)),
      .kind = kind,
      .source = CaptureSource::live,
      .title = "Weekly sync",
      .lang = {Language::english()},
      .duration = 754.25,
      .createdAt = dateAtMilliseconds(721692800123),
      .updatedAt = dateAtMilliseconds(721696400456),
      .contentHash = "9f86d081884c7d65",
  };
}

}  // namespace tessary::vault::testing
