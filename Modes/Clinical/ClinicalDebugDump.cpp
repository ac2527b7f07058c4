#include "Modes/Clinical/ClinicalDebugDump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>

#include "Core/Base/TessaryError.h"
#include "Core/Files/DataPaths.h"
#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"
#include "Core/Text/Text.h"

namespace tessary {

namespace {

// One lock for every dump in the process keeps each append whole.
std::mutex& appendLock() {
  static std::mutex lock;
  return lock;
}

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TessaryError& e) {
    return e.description();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

std::size_t dumpWordCount(std::string_view text) {
  std::size_t words = 0;
  bool inWord = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t offset = 0; offset < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    const bool separator = c >= 0 && text::isWhitespaceOrNewline(static_cast<char32_t>(c));
    if (!separator && !inWord) ++words;
    inWord = !separator;
  }
  return words;
}

ClinicalDebugDump::ClinicalDebugDump(std::shared_ptr<const TextGenerating> base, std::filesystem::path file)
    : base_(std::move(base)), file_(std::move(file)) {}

std::optional<std::filesystem::path> ClinicalDebugDump::fileFromEnvironment(
    const std::optional<std::filesystem::path>& supportDirectoryOverride) {
  const char* value = std::getenv(std::string(kSwitchVariable).c_str());
  return fileFor(value ? std::optional<std::string_view>(value) : std::nullopt, supportDirectoryOverride,
                 Clock::current()->wallNow(), ::getpid());
}

std::optional<std::filesystem::path> ClinicalDebugDump::fileFor(
    std::optional<std::string_view> switchValue,
    const std::optional<std::filesystem::path>& supportDirectoryOverride, Date now, pid_t processID) {
  if (switchValue != "1") return std::nullopt;
  if (!supportDirectoryOverride || supportDirectoryOverride->empty()) return std::nullopt;
  // The real library never gets a dump, even through an override that points into it.
  if (files::isInsideProductionUserData(*supportDirectoryOverride)) return std::nullopt;

  const auto folder = *supportDirectoryOverride / kFolderName;
  std::error_code ignored;
  std::filesystem::create_directories(*supportDirectoryOverride, ignored);
  ::mkdir(folder.c_str(), 0700);  // an existing folder is fine; any other failure shows at the first append

  const auto milliseconds = static_cast<long long>(std::floor(now.unixSeconds() * 1000.0));
  return folder / ("run-" + std::to_string(milliseconds) + "-" + std::to_string(processID) + ".md");
}

void ClinicalDebugDump::append(std::string_view text) const {
  std::lock_guard lock(appendLock());
  // Owner-only, never through a link, never blocking on a FIFO someone put there.
  const int fd =
      ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) writeAll(fd, text);
  ::close(fd);
}

TextPieces ClinicalDebugDump::generate(const std::string& prompt) const {
  auto output = Channel<std::string>::make();
  auto producer = spawn([dump = *this, prompt, output] {
    dump.append("\n===== PROMPT =====\n" + prompt + "\n===== OUTPUT =====\n");
    std::string answer;
    try {
      auto pieces = dump.base_->generate(prompt);
      while (auto piece = pieces->next()) {
        answer += *piece;
        output->send(std::move(*piece));
      }
    } catch (...) {
      const auto error = std::current_exception();
      dump.append(answer + "\n===== FAILED: " + describe(error) + " =====\n");
      output->finish(error);
      return;
    }
    dump.append(answer + "\n===== END (" + std::to_string(dumpWordCount(answer)) + " words) =====\n");
    output->finish();
  });
  output->onTermination([producer](ChannelTermination) { producer.cancel(); });
  return output;
}

}  // namespace tessary
