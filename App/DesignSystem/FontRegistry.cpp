#include "App/DesignSystem/FontRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QSet>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "App/DesignSystem/Tokens/DisplayCoverage.h"

namespace tessary::design {

QFont sizedFont(const char* family, double size, std::optional<int> weight) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
  QFont font(QString::fromLatin1(family));
  font.setPointSizeF(size * 72.0 / dpi);
  if (weight) font.setWeight(static_cast<QFont::Weight>(*weight));
  return font;
}

QString bundledFontsFolder() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Fonts")); }

void registerBundledFonts(const QString& folder) {
  // Once per folder; the application only ever registers its own one.
  static QMutex mutex;
  static QSet<QString> done;
  QMutexLocker lock(&mutex);
  if (done.contains(folder)) return;
  done.insert(folder);
  const QDir dir(folder);
  const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
  for (const QString& name : files) {
    if (QFontDatabase::addApplicationFont(dir.filePath(name)) < 0) {
      std::fprintf(stderr, "TYFont: could not register %s: the file is not a font Qt can load\n",
                   name.toUtf8().constData());
    }
  }
}

namespace {

// A family's character set, read once per family; none when the family is
// not available (fontconfig would substitute another face).
std::shared_ptr<const QRawFont> coverageOf(const QString& family) {
  static QMutex mutex;
  // Never destroyed: a font outliving the application object must not be freed at exit.
  static auto* known = new QHash<QString, std::shared_ptr<const QRawFont>>();
  QMutexLocker lock(&mutex);
  if (auto it = known->constFind(family); it != known->constEnd()) return *it;
  QFont font(family);
  font.setPixelSize(12);
  font.setStyleStrategy(QFont::NoFontMerging);
  std::shared_ptr<const QRawFont> raw;
  if (QFontInfo(font).family() == family) raw = std::make_shared<QRawFont>(QRawFont::fromFont(font));
  known->insert(family, raw);
  return raw;
}

}  // namespace

bool familyCanDisplay(const QString& family, const QString& text) {
  const std::shared_ptr<const QRawFont> raw = coverageOf(family);
  Coverage coverage;
  if (raw && raw->isValid()) coverage = [raw](char32_t c) { return raw->supportsCharacter(static_cast<uint>(c)); };
  const QList<uint> scalars = text.toUcs4();
  const std::u32string u32(scalars.begin(), scalars.end());
  return canDisplay(u32, coverage);
}

}  // namespace tessary::design
