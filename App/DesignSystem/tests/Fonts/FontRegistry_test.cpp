#include "App/DesignSystem/FontRegistry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <memory>

#include "App/DesignSystem/DesignKitQml.h"

namespace tessary::design {
namespace {

class FontRegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "fonts_test";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process, like the application's own.
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
};

TEST_F(FontRegistryTest, CoverageIsAllOrNothingPerFamily) {
  struct Case {
    const char* family;
    QString text;
    bool expected;
  };
  const Case cases[] = {
      {"DejaVu Serif", QStringLiteral("Weekly sync"), true},
      {"DejaVu Serif", QStringLiteral(" \t\n"), true},
      {"DejaVu Serif", QStringLiteral("Team \U0001F600"), false},
      {"DejaVu Serif", QStringLiteral("\u4f1a\u8bae notes"), false},
      {"No Such Family Tessary", QStringLiteral("abc"), false},
      {"No Such Family Tessary", QString(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(familyCanDisplay(QString::fromLatin1(c.family), c.text), c.expected) << c.family;
}

TEST_F(FontRegistryTest, DisplayFallsBackToTheDebianSerifForTheWholeText) {
  TYFontTokens fonts;
  // Whether or not the bundled files are present, a text with an emoji never
  // gets the display family.
  EXPECT_EQ(fonts.displayFor(20, 500, QStringLiteral("Plan \U0001F600")).family(), QString::fromLatin1(kFallbackSerif));
  EXPECT_EQ(fonts.display(20, 500).family(), QStringLiteral("Newsreader"));
  EXPECT_EQ(fonts.heroTitle().weight(), QFont::Medium);
  EXPECT_NEAR(fonts.tracked(fonts.sectionLabel(), 1.71).letterSpacing(), 1.71, 1.0 / 64);  // Qt keeps 1/64 px
}

TEST_F(FontRegistryTest, UiFaceHasDigitsOfEqualWidth) {
  // Type styles with "mono" rely on this: the UI face needs no font feature.
  const QFontMetricsF metrics(QFont(QString::fromLatin1(kUiFamily), 13));
  const double one = metrics.horizontalAdvance(QLatin1Char('1'));
  for (char digit = '0'; digit <= '9'; ++digit) EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), one);
  EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(kUiFamily))).family(), QString::fromLatin1(kUiFamily));
}

TEST_F(FontRegistryTest, UnloadableFilesAreReportedOnceAndSkipped) {
  const QString folder = QDir::temp().filePath(QStringLiteral("tessary-fonts-%1").arg(::getpid()));
  QDir().mkpath(folder);
  QFile broken(folder + QStringLiteral("/Broken.ttf"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a font");
  broken.close();

  testing::internal::CaptureStderr();
  registerBundledFonts(folder);
  registerBundledFonts(folder);
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "TYFont: could not register Broken.ttf: the file is not a font Qt can load\n");
  QDir(folder).removeRecursively();
}

}  // namespace
}  // namespace tessary::design
