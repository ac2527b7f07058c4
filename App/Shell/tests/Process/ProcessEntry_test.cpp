// The real program as a child process: help, usage errors, a second launch
// and a lock file that is not ours.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/Rules/CommandLine.h"
#include "Platform/InstanceLock/RaiseRequest.h"

namespace tessary::shell {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ChildRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProcessEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tessary-process-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "runtime");
    fs::permissions(folder_ / "runtime", fs::perms::owner_all);
  }
  void TearDown() override {
    if (first_ > 0) {
      ::kill(first_, SIGKILL);
      ::waitpid(first_, nullptr, 0);
    }
    fs::remove_all(folder_);
  }

  // The child's environment: ours with a private runtime folder and home.
  pid_t start(const std::vector<std::string>& args) {
    const fs::path out = folder_ / ("out" + std::to_string(runs_));
    const fs::path err = folder_ / ("err" + std::to_string(runs_));
    ++runs_;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
      // The real program as a user runs it, over folders of its own.
      ::unsetenv("TESSARY_TEST_PROCESS");
      ::setenv("HOME", (folder_ / "home").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (folder_ / "home" / "data").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (folder_ / "home" / "config").c_str(), 1);
      ::setenv("XDG_CACHE_HOME", (folder_ / "home" / "cache").c_str(), 1);
      std::freopen(out.c_str(), "w", stdout);
      std::freopen(err.c_str(), "w", stderr);
      std::vector<char*> argv;
      std::string binary = TESSARY_BINARY;
      argv.push_back(binary.data());
      std::vector<std::string> copies = args;
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    return pid;
  }

  ChildRun run(const std::vector<std::string>& args) {
    const int index = runs_;
    const pid_t pid = start(args);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildRun result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readAll(folder_ / ("out" + std::to_string(index)));
    result.err = readAll(folder_ / ("err" + std::to_string(index)));
    return result;
  }

  fs::path folder_;
  int runs_ = 0;
  pid_t first_ = -1;
};

TEST_F(ProcessEntryTest, HelpAndUsageErrors) {
  const ChildRun help = run({"--bogus", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usageText());
  EXPECT_EQ(help.err, "");

  const ChildRun unknown = run({"--bogus"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "tessary: unknown option \"--bogus\".\n\n" + std::string(usageText()) + "\n");

  const ChildRun qaOption = run({"--collapsed"});
  EXPECT_EQ(qaOption.status, 2);
  EXPECT_EQ(qaOption.err, "tessary: --collapsed is a QA option and needs --scratch-vault <dir> in a release build.\n");
}

TEST_F(ProcessEntryTest, SecondLaunchRaisesTheFirstAndExitsZero) {
  first_ = start({});
  const fs::path socket = folder_ / "runtime" / "ai.brakwell.tessary.raise";
  for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(socket)) << readAll(folder_ / "err0");
  EXPECT_EQ(fs::status(folder_ / "runtime" / "ai.brakwell.tessary.instance.lock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The first copy answers a raise request; an unanswered one would wait out its patience
  // and still exit 0, so the answer is checked directly rather than by the second's run time.
  EXPECT_TRUE(platform::sendRaiseRequest(socket, 30s));
  const ChildRun second = run({});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(::waitpid(first_, nullptr, WNOHANG), 0) << "the first copy must keep running";
}

TEST_F(ProcessEntryTest, TerminationSignalQuitsWhenNothingIsActive) {
  first_ = start({});
  const fs::path socket = folder_ / "runtime" / "ai.brakwell.tessary.raise";
  for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(socket)) << readAll(folder_ / "err0");
  ::kill(first_, SIGTERM);
  int status = -1;
  for (int i = 0; i < 50 && ::waitpid(first_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(WIFEXITED(status)) << "still running after SIGTERM";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  first_ = -1;
}

TEST_F(ProcessEntryTest, SymlinkedLockIsRefusedAndReported) {
  const fs::path lock = folder_ / "runtime" / "ai.brakwell.tessary.instance.lock";
  const fs::path target = folder_ / "elsewhere";
  fs::create_symlink(target, lock);
  const ChildRun refused = run({});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("tessary: cannot use the instance lock " + lock.string() + ": "), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace tessary::shell
