#include "Modes/Clinical/ClinicalDebugDump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Runtime/Clock.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "Modes/Clinical/ContentEngine.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Yields its pieces at once, then ends or fails; remembers the prompts.
class ScriptedEngine final : public TextGenerating {
 public:
  explicit ScriptedEngine(std::vector<std::string> pieces, std::optional<TessaryError> failure = {})
      : pieces_(std::move(pieces)), failure_(std::move(failure)) {}

  TextPieces generate(const std::string& prompt) const override {
    {
      std::lock_guard lock(mutex_);
      prompts_.push_back(prompt);
    }
    auto channel = Channel<std::string>::make();
    for (const auto& piece : pieces_) channel->send(piece);
    if (failure_) {
      channel->finish(std::make_exception_ptr(*failure_));
    } else {
      channel->finish();
    }
    return channel;
  }

  std::vector<std::string> prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
  }

 private:
  std::vector<std::string> pieces_;
  std::optional<TessaryError> failure_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> prompts_;
};

std::vector<std::string> drain(const TextPieces& pieces) {
  std::vector<std::string> received;
  while (auto piece = pieces->next()) received.push_back(*piece);
  return received;
}

fs::perms permissionsOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

class ClinicalDebugDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv(kVariable)) saved_ = value;
    ::unsetenv(kVariable);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv(kVariable, saved_->c_str(), 1);
    } else {
      ::unsetenv(kVariable);
    }
  }

  void setSwitch(const char* value) { ::setenv(kVariable, value, 1); }

  // Builds the content engine as the application does, with `clock` as the task's clock.
  std::shared_ptr<const TextGenerating> contentEngine(const std::optional<fs::path>& override) {
    return Clock::withClock(clock, [&] { return makeContentEngine([this] { return routed; }, override); });
  }

  static constexpr const char* kVariable = "TESSARY_CLINICAL_DEBUG";
  files::testing::TemporaryFolder folder;
  std::shared_ptr<ManualClock> clock =
      std::make_shared<ManualClock>(Date::fromUnixSeconds(1700000000.1234));  // 1700000000123 ms
  std::shared_ptr<ScriptedEngine> routed =
      std::make_shared<ScriptedEngine>(std::vector<std::string>{"Hello ", "world\nsecond", " line"});

 private:
  std::optional<std::string> saved_;
};

TEST_F(ClinicalDebugDumpTest, StaysOffUnlessTheSwitchIsExactlyOneAndALibraryOverrideIsSet) {
  const fs::path scratch = folder / "scratch";
  for (const char* value : {"true", "yes", "01", "", " 1", "1 "}) {
    setSwitch(value);
    EXPECT_EQ(contentEngine(scratch), routed) << '"' << value << '"';
  }
  ::unsetenv(kVariable);
  EXPECT_EQ(contentEngine(scratch), routed);
  setSwitch("1");
  EXPECT_EQ(contentEngine(std::nullopt), routed);
  EXPECT_FALSE(fs::exists(scratch));
}

TEST_F(ClinicalDebugDumpTest, AppendsEachPromptAndAnswerToAnOwnerOnlyFile) {
  setSwitch("1");
  const fs::path scratch = folder / "scratch" / "library";
  const auto engine = contentEngine(scratch);
  const auto* dump = dynamic_cast<const ClinicalDebugDump*>(engine.get());
  ASSERT_NE(dump, nullptr);
  EXPECT_EQ(dump->base(), routed);
  const fs::path file =
      scratch / "clinical-debug" / ("run-1700000000123-" + std::to_string(::getpid()) + ".md");
  EXPECT_EQ(dump->file(), file);
  EXPECT_EQ(permissionsOf(scratch / "clinical-debug"), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(file));  // created by the first append

  EXPECT_EQ(drain(engine->generate("First prompt")),
            (std::vector<std::string>{"Hello ", "world\nsecond", " line"}));
  EXPECT_EQ(drain(engine->generate("Second\nprompt")),
            (std::vector<std::string>{"Hello ", "world\nsecond", " line"}));
  EXPECT_EQ(routed->prompts(), (std::vector<std::string>{"First prompt", "Second\nprompt"}));

  EXPECT_EQ(files::readFile(file),
            "\n===== PROMPT =====\nFirst prompt\n===== OUTPUT =====\n"
            "Hello world\nsecond line\n===== END (4 words) =====\n"
            "\n===== PROMPT =====\nSecond\nprompt\n===== OUTPUT =====\n"
            "Hello world\nsecond line\n===== END (4 words) =====\n");
  EXPECT_EQ(permissionsOf(file), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ClinicalDebugDumpTest, RecordsAnEmptyAnswerAndAFailureAndPassesTheFailureOn) {
  const fs::path file = folder / "dump.md";
  const ClinicalDebugDump empty(std::make_shared<ScriptedEngine>(std::vector<std::string>{}), file);
  EXPECT_TRUE(drain(empty.generate("P")).empty());

  const ClinicalDebugDump failing(std::make_shared<ScriptedEngine>(std::vector<std::string>{"part", "ial "},
                                                                   TessaryError::notFound("model")),
                                  file);
  const auto pieces = failing.generate("Q");
  EXPECT_EQ(pieces->next(), "part");
  EXPECT_EQ(pieces->next(), "ial ");
  try {
    pieces->next();
    ADD_FAILURE() << "the failure was not passed on";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error, TessaryError::notFound("model"));
  }

  EXPECT_EQ(files::readFile(file),
            "\n===== PROMPT =====\nP\n===== OUTPUT =====\n\n===== END (0 words) =====\n"
            "\n===== PROMPT =====\nQ\n===== OUTPUT =====\npartial \n===== FAILED: Not found: model =====\n");
}

TEST_F(ClinicalDebugDumpTest, NeverWritesThroughALinkOrIntoAFolderItCannotCreate) {
  const fs::path target = folder / "elsewhere.txt";
  files::writeFileAtomically(target, "kept");
  const fs::path link = folder / "dump.md";
  fs::create_symlink(target, link);
  const ClinicalDebugDump dump(routed, link);
  EXPECT_EQ(drain(dump.generate("P")).size(), 3u);  // the consumer is not affected
  EXPECT_EQ(files::readFile(target), "kept");

  const ClinicalDebugDump unwritable(routed, folder / "missing" / "dump.md");
  EXPECT_EQ(drain(unwritable.generate("P")).size(), 3u);
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(ClinicalDebugDumpTest, AConsumerThatStopsListeningStopsTheBaseEngine) {
  struct EndlessEngine final : TextGenerating {
    TextPieces generate(const std::string&) const override {
      auto channel = Channel<std::string>::make();
      channel->onTermination([this](ChannelTermination how) { ended.set_value(how); });
      channel->send("first");
      return channel;
    }
    mutable std::promise<ChannelTermination> ended;
  };
  auto base = std::make_shared<EndlessEngine>();
  auto ended = base->ended.get_future();
  const ClinicalDebugDump dump(base, folder / "dump.md");
  const auto pieces = dump.generate("P");
  EXPECT_EQ(pieces->next(), "first");
  pieces->cancel();
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(ended.get(), ChannelTermination::cancelled);
}

TEST(DumpWordCountTest, CountsRunsBetweenWhiteSpaceAndLineBreaks) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0}, {"  \n\t", 0}, {"a b\nc d", 4}, {"  a\t\tb  ", 2}, {"a\u00A0b\u2028c", 3}, {"one", 1},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(dumpWordCount(text), words) << text;
}

}  // namespace
}  // namespace tessary
