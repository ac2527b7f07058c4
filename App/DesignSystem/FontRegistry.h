// The display serif "Newsreader" ships as TrueType files beside the program
// (folder "Fonts"; the set-up script fetches them). They are registered for
// this process only, once. When they are missing, display text falls back to
// the Debian serif "DejaVu Serif".
#pragma once

#include <QFont>
#include <QString>
#include <optional>

namespace tessary::design {

inline constexpr char kFallbackSerif[] = "DejaVu Serif";
inline constexpr char kUiFamily[] = "DejaVu Sans";  // tabular digits by default
inline constexpr char kMonospacedFamily[] = "DejaVu Sans Mono";

// The "Fonts" folder beside the executable.
QString bundledFontsFolder();

// Registers every .ttf file of `folder` (sorted by name) once per folder, so
// once per process for the application; a file that fails is reported on
// standard error and skipped.
void registerBundledFonts(const QString& folder = bundledFontsFolder());

// A face of `family` at `size` points of the design (one logical pixel each
// on Linux); no weight keeps the toolkit's default.
QFont sizedFont(const char* family, double size, std::optional<int> weight);

// Whether `family` is available and covers every character of `text`
// (white space and control characters always pass).
bool familyCanDisplay(const QString& family, const QString& text);

}  // namespace tessary::design
