#include "App/DesignSystem/Tokens/Symbols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessary::design {
namespace {

// Every symbol the window and the panel draw must name an icon file that the
// set-up script installs; an unmapped one renders as an empty space.
TEST(Symbols, EverySymbolTheViewsDrawNamesAnInstalledIcon) {
  for (const std::string_view name :
       {"mic", "mic.fill", "person.2", "waveform", "sparkles", "sparkle", "bubble.left.and.text.bubble.right",
        "rectangle.split.2x1", "calendar", "book.closed", "doc.text", "gearshape", "sidebar.leading",
        "magnifyingglass", "stop.fill", "hourglass", "lock", "lock.fill", "person.crop.circle", "xmark",
        "chevron.down", "chevron.up", "wand.and.stars", "brain", "dot.radiowaves.left.and.right",
        "exclamationmark.triangle", "checkmark.circle.fill", "text.insert", "doc.on.clipboard", "doc.on.doc",
        "arrow.uturn.backward", "arrow.turn.down.right", "waveform.badge.mic", "phone", "pencil",
        "arrow.right", "keyboard", "hand.tap", "rectangle.inset.filled", "exclamationmark.triangle.fill",
        "checkmark"}) {
    SCOPED_TRACE(std::string(name));
    const std::string_view file = symbolFile(name);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(kSymbolFolder) / file));
  }
  EXPECT_TRUE(symbolFile("no.such.symbol").empty());
}

}  // namespace
}  // namespace tessary::design
