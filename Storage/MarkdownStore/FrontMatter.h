// The text of a document's source file: a front-matter header of "key: value"
// lines between two "---" lines, then the body unchanged.
#pragma once

#include <string>
#include <string_view>

#include "Core/Domain/Document.h"

namespace tessary {

// A document read from its source file, and the text after the header.
struct DocumentSource {
  Document document;
  std::string body;

  bool operator==(const DocumentSource&) const = default;
};

}  // namespace tessary

namespace tessary::vault {

// A text value as written in the header: bare when that reads back unchanged,
// otherwise between double quotes with backslash, double quote and line feed
// escaped.
std::string quotedValue(std::string_view value);

// The header value read back: trimmed of horizontal white space, then, when
// between double quotes, unescaped.
std::string unquotedValue(std::string_view value);

// The whole file text of a document source. Throws TessaryError::invalidInput
// for a language code that the header's list cannot hold (one with a comma or
// a line feed) and for a date outside the years 0000 to 9999.
std::string sourceFileText(const Document& document, std::string_view body);

// Reads a source file back. Throws TessaryError::invalidInput with "missing
// front-matter delimiter", "unterminated front-matter" or "malformed
// front-matter".
DocumentSource parseSourceFile(std::string_view text);

}  // namespace tessary::vault
