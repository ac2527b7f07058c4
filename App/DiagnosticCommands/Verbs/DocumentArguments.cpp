#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"

#include <fstream>
#include <iterator>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Verbs/FileVerbs.h"
#include "Core/Domain/Document.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {
namespace {

std::optional<std::string> readUTF8(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad() || !text::isWellFormedUTF8(text)) return std::nullopt;
  return text;
}

// The length of the line break at `i`, or 0.
std::size_t lineBreakAt(const std::string& text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  if (c == '\n' || c == '\v' || c == '\f') return 1;
  if (text.compare(i, 2, "\u0085") == 0) return 2;
  if (text.compare(i, 3, "\u2028") == 0 || text.compare(i, 3, "\u2029") == 0) return 3;
  return 0;
}

template <class MakeSegments>
std::optional<DocumentID> resolve(const std::string& argument, const HeadlessServices& services,
                                  MakeSegments makeSegments) {
  if (services.index()->document(DocumentID(argument))) return DocumentID(argument);
  const std::filesystem::path path = fileArgumentPath(argument);
  const auto text = readUTF8(path);
  if (!text) return std::nullopt;
  const DocumentID id = DocumentID::make();
  std::vector<Segment> segments = makeSegments(*text, id);
  if (segments.empty()) return std::nullopt;

  const Date now = services.now();
  const Document document{id,  DocumentKind::importedFile, CaptureSource::importFile, path.stem().string(), {},
                          std::nullopt, now, now, "", std::nullopt, std::nullopt, std::nullopt};
  try {
    services.documentStore()->writeTranscript(document, *text, segments);
  } catch (...) {
    writeErr("✗ couldn’t import " + path.filename().string() + ": " + plainDescription(std::current_exception()) +
             "\n");
    return std::nullopt;
  }
  services.indexDocument(id);
  return id;
}

Segment transcriptSegment(const DocumentID& id, std::int64_t idx, std::string text) {
  return Segment{SegmentID::make(), id, idx, SegmentSource::transcript, std::nullopt, std::nullopt, std::nullopt,
                 std::move(text), std::nullopt};
}

}  // namespace

std::vector<std::string> transcriptLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  const auto take = [&](std::size_t end) {
    std::string piece = text.substr(start, end - start);
    if (!text::trimmingWhitespace(piece).empty()) lines.push_back(std::move(piece));
  };
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = lineBreakAt(text, i)) {
      take(i);
      i += length;
      start = i;
    } else {
      ++i;
    }
  }
  take(text.size());
  return lines;
}

std::optional<DocumentID> resolveDocumentArgument(const std::string& argument, const HeadlessServices& services) {
  return resolve(argument, services, [](const std::string& text, const DocumentID& id) {
    std::vector<Segment> segments;
    if (!text::trimmingWhitespaceAndNewlines(text).empty()) segments.push_back(transcriptSegment(id, 0, text));
    return segments;
  });
}

std::optional<DocumentID> resolveDocumentArgumentByLines(const std::string& argument,
                                                         const HeadlessServices& services) {
  return resolve(argument, services, [](const std::string& text, const DocumentID& id) {
    std::vector<Segment> segments;
    for (auto& line : transcriptLines(text))
      segments.push_back(transcriptSegment(id, static_cast<std::int64_t>(segments.size()), std::move(line)));
    return segments;
  });
}

std::vector<Segment> segmentsOrNone(const HeadlessServices& services, const DocumentID& id) {
  try {
    return services.index()->segments(id);
  } catch (...) {
    return {};
  }
}

}  // namespace tessary::headless
