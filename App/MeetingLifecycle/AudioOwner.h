// The one process-wide record of who holds the microphone (and, for the two
// whole-library operations, the library) for work the delegate does not
// track itself. The delegate's own capture work is seen through a probe.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessary::lifecycle {

class AudioOwner {
 public:
  enum class Holder { inAppMic, external, exporting, deletingAllData };

  struct Token {
    std::string id;  // a fresh UUID per grant
    Holder holder;
    friend bool operator==(const Token&, const Token&) = default;
  };

  static AudioOwner& shared();
  AudioOwner() = default;
  AudioOwner(const AudioOwner&) = delete;
  AudioOwner& operator=(const AudioOwner&) = delete;

  // A new token for `holder`, or none while a token is held or the
  // application's own capture work is running.
  std::optional<Token> acquire(Holder holder);
  // Frees the owner only when `token` is the one held; stale tokens are ignored.
  void release(const Token& token);

  std::optional<Token> held() const;

  // Whether the application's own untokened capture work runs; answers false
  // until the delegate installs its probe.
  void setExternalCaptureBusy(std::function<bool()> probe);

 private:
  mutable std::mutex mutex_;
  std::optional<Token> held_;
  std::function<bool()> externalCaptureBusy_;
};

// The short label other sentences embed ("Exporting all your data").
std::string_view label(AudioOwner::Holder holder);
// Why a capture is refused while `holder` holds the owner.
std::string_view refusal(AudioOwner::Holder holder);
// True for exporting and deleting all data.
bool isDataOperation(AudioOwner::Holder holder);
std::optional<AudioOwner::Holder> holderFromLabel(std::string_view label);

}  // namespace tessary::lifecycle
