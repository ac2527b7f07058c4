#include "App/DiagnosticCommands/Verbs/AutotitleVerb.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {

void runAutotitleVerb(const Value& document, const HeadlessServices& services, const Retitling& autoTitle) {
  if (!document || document->empty()) {
    writeErr("usage: --autotitle <docID>\n");
    return;
  }
  const auto stored = services.index()->document(DocumentID(*document));
  if (!stored) {
    writeErr("No such document: " + *document + "\n");
    return;
  }
  writeOut("Before : " + stored->title + "\n");
  writeErr("▸ Generating a content title on-device …\n");
  std::optional<std::string> title;
  services.onMain([&] { title = autoTitle(*document); });
  if (title) {
    writeOut("After  : " + *title + "\n✓ PASS — retitled + persisted.\n");
  } else {
    writeOut("… no title generated (too little text / model unavailable).\n");
  }
}

}  // namespace tessary::headless
