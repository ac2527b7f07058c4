#include "Export/Writers/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary {
namespace {
namespace fs = std::filesystem;

class AtomicFileWrite : public testing::Test {
 protected:
  std::vector<std::string> namesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename());
    return names;
  }

  files::testing::TemporaryFolder folder_;
  const fs::path destination_ = folder_ / "notes.md";
};

TEST_F(AtomicFileWrite, WritesThroughAPartialFileBesideTheDestination) {
  fs::path used;
  const AtomicFile::WriteFunction recording = [&](std::string_view bytes, const fs::path& location) {
    used = location;
    AtomicFile::systemWrite(bytes, location);
  };
  EXPECT_EQ(AtomicFile::write("first", destination_, recording), destination_);
  EXPECT_EQ(files::readFile(destination_), "first");
  EXPECT_EQ(used.parent_path(), folder_.path());
  const std::string name = used.filename();
  EXPECT_TRUE(name.starts_with(".notes.md.")) << name;
  EXPECT_TRUE(name.ends_with(".partial")) << name;
  EXPECT_EQ(name.size(), std::string(".notes.md.").size() + 36 + std::string(".partial").size());
  EXPECT_EQ(namesInFolder(), std::vector<std::string>{"notes.md"});
}

TEST_F(AtomicFileWrite, ReplacingKeepsThePermissions) {
  AtomicFile::write("old", destination_);
  ASSERT_EQ(::chmod(destination_.c_str(), 0640), 0);
  AtomicFile::write("new", destination_);
  EXPECT_EQ(files::readFile(destination_), "new");
  struct stat info {};
  ASSERT_EQ(::stat(destination_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(AtomicFileWrite, FailuresLeaveTheDestinationAndNoPartialFile) {
  struct Case {
    const char* name;
    bool existing;
    AtomicFile::WriteFunction writer;
    files::FaultHook hook;
  };
  const AtomicFile::WriteFunction failingWriter = [](std::string_view bytes, const fs::path& location) {
    AtomicFile::systemWrite(bytes.substr(0, 2), location);  // half written, then the disk fills
    throw std::runtime_error("disk full");
  };
  const auto failAt = [](std::string step) {
    return files::FaultHook([step](std::string_view current, const fs::path&) {
      if (current == step) throw std::runtime_error("injected " + step);
    });
  };
  const Case cases[] = {
      {"write_fails_new", false, failingWriter, {}},
      {"write_fails_existing", true, failingWriter, {}},
      {"replace_fails", true, AtomicFile::systemWrite, failAt("replace")},
      {"move_fails", false, AtomicFile::systemWrite, failAt("move")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(destination_);
    if (c.existing) files::writeFileAtomically(destination_, "old content");
    EXPECT_THROW(AtomicFile::write("new content", destination_, c.writer, c.hook), std::runtime_error);
    if (c.existing)
      EXPECT_EQ(files::readFile(destination_), "old content");
    else
      EXPECT_FALSE(fs::exists(destination_));
    for (const std::string& name : namesInFolder()) EXPECT_FALSE(name.ends_with(".partial")) << name;
  }
}

TEST_F(AtomicFileWrite, ADirectoryInTheWayIsReported) {
  fs::create_directory(destination_);
  EXPECT_THROW(AtomicFile::write("x", destination_), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(destination_));
  EXPECT_EQ(namesInFolder(), std::vector<std::string>{"notes.md"});
}

TEST_F(AtomicFileWrite, LongNamesStillGetAPartialFile) {
  const fs::path longName = folder_ / (std::string(250, 'n') + ".md");
  AtomicFile::write("content", longName);
  EXPECT_EQ(files::readFile(longName), "content");
}

}  // namespace
}  // namespace tessary
