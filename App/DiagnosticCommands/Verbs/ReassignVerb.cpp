#include "App/DiagnosticCommands/Verbs/ReassignVerb.h"

#include <locale.h>

#include <cstdlib>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/SwiftForms.h"

namespace tessary::headless {

std::optional<double> wholeDouble(const Value& text) {
  if (!text || text->empty()) return std::nullopt;
  static const locale_t posix = ::newlocale(LC_ALL_MASK, "C", nullptr);
  char* end = nullptr;
  const double value = ::strtod_l(text->c_str(), &end, posix);
  if (end != text->c_str() + text->size() || end == text->c_str()) return std::nullopt;
  // strtod skips leading white space; the whole text must be the number.
  if (text->front() == ' ' || text->front() == '\t' || text->front() == '\n') return std::nullopt;
  return value;
}

void runReassignVerb(const Value& document, const Value& fromSec, const Value& toSec, const Value& speakerTo,
                     const SpeakerOperationsFactory& make) {
  const auto start = wholeDouble(fromSec);
  const auto end = wholeDouble(toSec);
  if (!isPlainDocumentID(document) || !start || !end || !speakerTo || speakerTo->empty()) {
    writeErr("usage: --reassign <docID> --from-sec S --to-sec E --speaker-to \"Speaker 2\"\n");
    return;
  }
  const DocumentID id(*document);
  const auto operations = make();
  int changed = 0;
  const auto reassign = [&] {
    const auto result = operations->reassignLines(id, *speakerTo, *start, *end);
    if (const auto* committed = result.committedValue()) changed = committed->changed;
  };
  if (operations->services().operations) {
    operations->services().operations->runExclusive(id, "Reassigning a line", reassign);
  } else {
    reassign();
  }
  writeOut("Reassigned " + std::to_string(changed) + " segment(s) in [" + doubleDescription(*start) + "s," +
           doubleDescription(*end) + "s] → " + *speakerTo + "\n" + (changed >= 1 ? "✓ PASS" : "… no change") + "\n");
}

}  // namespace tessary::headless
