// A throwaway library for the tests of the window's wiring: the data folder,
// the preferences, the vault, and the language model's and speech models'
// folders all below one temporary folder, which goes away with the object.
#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "App/DocumentOperations/AppStores.h"
#include "App/LiveMeeting/SharedGemmaEngine.h"
#include "Inference/GemmaEngine/GemmaEngineSettings.h"
#include "Platform/Preferences/PreferencesFile.h"
#include "Transcription/Toolkit/PocketSphinxToolkit.h"

namespace tessary::window::testing {

// A Qt application of the kind the test needs, made once for the process.
template <class Application = QCoreApplication>
void ensureApplication() {
  static int argc = 1;
  static char name[] = "tessary-window-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new Application(argc, argv);
}

class ThrowawayLibrary {
 public:
  explicit ThrowawayLibrary(const std::string& name)
      : root_(std::filesystem::temp_directory_path() / ("tessary-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    preferences_ = std::make_shared<platform::PreferencesFile>(root_ / "preferences.json");
    platform::PreferencesFile::installStandardForTesting(preferences_);
    ready_ = docops::AppStores::setUpScratchVault(root_ / "vault");
    // The language model's folders are empty: nothing is summarised or cleaned.
    auto gemma = inference::GemmaEngineSettings::forFolders(root_ / "hub", root_ / "data", root_ / "cache");
    gemma.downloader = nullptr;
    live::configureSharedGemmaEngine(std::move(gemma));
    // The speaker split looks for its models here too.
    speechkit::PocketSphinxOptions speech;
    speech.downloadRoot = root_ / "speech-models";
    speechkit::SpeechToolkit::setShared(speechkit::makePocketSphinxToolkit(speech));
  }
  ~ThrowawayLibrary() {
    platform::PreferencesFile::installStandardForTesting(nullptr);
    speechkit::SpeechToolkit::setShared(nullptr);
    std::filesystem::remove_all(root_);
  }
  ThrowawayLibrary(const ThrowawayLibrary&) = delete;
  ThrowawayLibrary& operator=(const ThrowawayLibrary&) = delete;

  // False when the vault could not be set up.
  bool ready() const { return ready_; }
  const std::filesystem::path& root() const { return root_; }
  platform::PreferencesFile& preferences() { return *preferences_; }

 private:
  std::filesystem::path root_;
  std::shared_ptr<platform::PreferencesFile> preferences_;
  bool ready_ = false;
};

}  // namespace tessary::window::testing
