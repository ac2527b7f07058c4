#include "App/Dictation/DictationDebugLog.h"

#include "Core/Files/AtomicFile.h"
#include "DictationTestFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tessary::dictation {
namespace {

TEST(DictationDebugLog, LinesCarryTheUtcTime) {
  EXPECT_EQ(dictationDebugLine("rolling: start", 1797508800.0), "[2026-12-17 12:00:00 +0000] rolling: start\n");
}

TEST(DictationDebugLog, AppendsInOrderToAPrivateFileAndRecreatesItsFolder) {
  testing::TemporarySupportFolder folder;
  dictationDebugLog("first");
  dictationDebugLog("second");
  flushDictationDebugLog();
  auto content = files::readFile(dictationDebugLogPath());
  EXPECT_NE(content.find("] first\n["), std::string::npos) << content;
  EXPECT_NE(content.find("] second\n"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(dictationDebugLogPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  std::filesystem::remove_all(folder.support());
  dictationDebugLog("after the folder went");
  flushDictationDebugLog();
  content = files::readFile(dictationDebugLogPath());
  EXPECT_EQ(content.find("first"), std::string::npos);
  EXPECT_NE(content.find("] after the folder went\n"), std::string::npos);
}

}  // namespace
}  // namespace tessary::dictation
