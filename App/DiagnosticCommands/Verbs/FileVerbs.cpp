#include "App/DiagnosticCommands/Verbs/FileVerbs.h"

#include <exception>
#include <system_error>

#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Engine.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::headless {
namespace {

constexpr const char* kVocabularyWarning =
    "  ⚠︎ vocabulary.json couldn’t be read — saving WITHOUT your custom terms\n";

std::string currentErrorDescription() { return plainDescription(std::current_exception()); }

void meetingFailed() { writeErr("✗ meeting failed: " + currentErrorDescription() + "\n"); }

}  // namespace

std::filesystem::path fileArgumentPath(const std::string& word) {
  return std::filesystem::absolute(expandingTilde(word)).lexically_normal();
}

std::optional<std::filesystem::path> existingFileArgument(std::string_view option, const std::string& usage,
                                                          const Arguments& arguments) {
  const auto word = optionValue(option, arguments);
  if (!word) {
    writeErr(usage);
    return std::nullopt;
  }
  std::filesystem::path path = fileArgumentPath(*word);
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) {
    writeErr("file not found: " + path.string() + "\n");
    return std::nullopt;
  }
  return path;
}

void runMeetingFile(const Arguments& arguments, const HeadlessServices& services) {
  const auto found = existingFileArgument("--meeting-file", "usage: --meeting-file <audio>\n", arguments);
  if (!found) return;
  const std::filesystem::path& path = *found;
  writeErr("▸ Meeting: decode → on-device STT → meeting doc → Gemma summary…\n");

  PCMBuffer buffer;
  try {
    buffer = services.decodeFile(path);
  } catch (...) {
    meetingFailed();
    return;
  }

  const Date now = services.now();
  const Document document{DocumentID::make(),
                          DocumentKind::meeting,
                          CaptureSource::live,
                          path.stem().string(),
                          {},
                          buffer.samples.empty() ? std::nullopt : std::optional<double>(buffer.duration()),
                          now,
                          now,
                          "",
                          std::nullopt,
                          std::nullopt,
                          std::nullopt};

  const VocabularySnapshot vocabulary = services.vocabulary();
  if (!vocabulary.isAvailable()) writeErr(kVocabularyWarning);

  std::vector<Segment> segments;
  try {
    segments = vocabulary.apply(services.transcribeWithSystemSpeech(buffer, document.id));
  } catch (...) {
    meetingFailed();
    return;
  }

  std::string body = "# " + document.title + "\n\n";
  for (std::size_t i = 0; i < segments.size(); ++i) body += (i ? "\n\n" : "") + segments[i].text;
  try {
    services.documentStore()->writeTranscript(document, body, segments);
  } catch (...) {
    meetingFailed();
    return;
  }

  try {
    services.writeRecording(buffer.samples, document.id);
  } catch (...) {
    writeErr("  ! recording not saved: " + currentErrorDescription() + "\n");
  }

  services.indexDocument(document.id);

  writeOut("\n--- meeting transcript (" + std::to_string(segments.size()) + " segments, doc " +
           document.id.rawValue() + ") ---\n");
  for (const auto& segment : segments) {
    const std::string line = text::trimmingWhitespaceAndNewlines(segment.text);
    if (!line.empty()) writeOut(line + "\n");
  }

  writeErr("▸ Summarizing the meeting on Gemma 4 E4B…\n");
  try {
    std::optional<ContentActionPipeline> pipeline;
    services.onMain([&] { pipeline.emplace(services.content->makeContentActionPipeline()); });
    const auto produced = pipeline->produce(document.id, OutputKind::summary("meeting"), std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt);
    writeOut("\n--- meeting summary (engine: " + std::string(rawValue(produced.output.engine)) + ") ---\n" +
             produced.text + "\n--- end ---\n");
  } catch (...) {
    meetingFailed();
  }
}

}  // namespace tessary::headless
