#include "App/TemplatesAndVocabulary/VocabularyFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Core/Domain/Segment.h"

namespace tessary::vocabulary {
namespace {

class VocabularyFileTest : public ::testing::Test {
 protected:
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("vocab-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::path file = folder / "vocabulary.json";
  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
};

TEST_F(VocabularyFileTest, MissingAndEmptyListsAreAvailableWithoutRules) {
  EXPECT_TRUE(vocabularySnapshot(file).isAvailable());
  EXPECT_TRUE(vocabularySnapshot(file).rules().empty());
  write("[]");
  EXPECT_TRUE(vocabularySnapshot(file).isAvailable());
  EXPECT_TRUE(vocabularySnapshot(file).rules().empty());
}

TEST_F(VocabularyFileTest, RulesInFileOrderAsStored) {
  write(R"([{"say":"tessa ree","mean":"Tessary","extra":1},{"say":" k8s ","mean":"Kubernetes"}])");
  const auto snapshot = vocabularySnapshot(file);
  ASSERT_TRUE(snapshot.isAvailable());
  ASSERT_EQ(snapshot.rules().size(), 2u);
  EXPECT_EQ(snapshot.rules()[0], VocabularyRule("tessa ree", "Tessary"));
  EXPECT_EQ(snapshot.rules()[1], VocabularyRule(" k8s ", "Kubernetes"));
  EXPECT_EQ(snapshot.apply(std::string_view("we use tessa ree daily")), "we use Tessary daily");
}

TEST_F(VocabularyFileTest, UnusableFilesGiveTheUnavailableSnapshot) {
  for (const char* bytes : {"", "{", "{}", R"([{"say":"a"}])", R"([{"say":"a","mean":2}])", "[1]"}) {
    SCOPED_TRACE(bytes);
    write(bytes);
    EXPECT_FALSE(vocabularySnapshot(file).isAvailable());
  }
}

}  // namespace
}  // namespace tessary::vocabulary
