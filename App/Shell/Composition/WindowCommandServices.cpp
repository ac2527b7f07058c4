#include "App/Shell/Composition/WindowCommandServices.h"

#include "App/AppModel/Qt/PoolTask.h"
#include "App/ContentServices/ContentServices.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "Platform/Accessibility/AxElement.h"
#include "Platform/Accessibility/FrontApplication.h"
#include "Platform/Qt/Clipboard/SystemClipboard.h"

namespace tessary::window {

CommandServices windowCommandServices(std::shared_ptr<const ContentServices> content) {
  CommandServices command;
  // Both reads go where the accessibility bus and the clipboard are served.
  command.selectionByAccessibility = []() -> std::optional<std::string> {
    std::optional<std::string> selected;
    app::runOnMainThread([&] {
      if (const auto focused = dictation::SafeTextReplacer::focusedElement())
        selected = platform::ax::axStringAttribute(focused->element, "AXSelectedText");
    });
    return selected;
  };
  command.primarySelection = []() -> std::optional<std::string> {
    std::optional<std::string> selected;
    app::runOnMainThread([&] {
      if (platform::ax::frontApplicationOwnsPrimary()) selected = platform::clipboard::primarySelectionText();
    });
    return selected;
  };
  command.rewriteText = [content](const std::string& text, const std::string& instruction) {
    return content->rewriteText(text, instruction);
  };
  return command;
}

}  // namespace tessary::window
