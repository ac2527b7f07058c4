// The guarded replacer, the anchors and the clipboard as the delegate's
// rewrite tests see them: each replacement is recorded and answers as the
// test says; the cleanup can be held at a gate.
#pragma once

#include <mutex>

#include "App/MeetingLifecycle/RewriteServices.h"
#include "DelegateFixture.h"

namespace tessary::lifecycle::test {

struct FakeRewrite : RewriteServices {
  Applied replace(const std::string& expected, const std::string& replacement, const Anchor& anchor,
                  const std::function<bool()>& isCurrent) override {
    replaceGate.pass();
    std::lock_guard lock(mutex);
    if (!isCurrent()) return {{Outcome::Case::refused, "superseded"}, std::nullopt, std::nullopt};
    replaced.emplace_back(expected, replacement);
    if (refuse) return {{Outcome::Case::refused, "You changed that text."}, std::nullopt, std::nullopt};
    Anchor moved = anchor;
    moved.location += 1;
    return {{Outcome::Case::replaced, {}}, moved, dictation::SafeTextReplacer::Method::selectedText};
  }
  std::optional<Anchor> anchorForTypedText(std::size_t length) override {
    Anchor anchor;
    anchor.appName = "Text Editor";
    anchor.length = static_cast<long>(length);
    return anchor;
  }
  std::optional<Anchor> captureAnchor() override { return anchorForTypedText(4); }
  void copyToClipboard(const std::string& text) override { clipboard.push_back(text); }
  dictation::DictationResult polish(const std::string& text) override {
    polishGate.pass();
    ++polishes;
    return {"Clean", polishState, polishState == CleanupState::cleaned ? "Polished: " + text : std::string()};
  }
  std::vector<std::pair<std::string, std::string>> replacements() {
    std::lock_guard lock(mutex);
    return replaced;
  }
  using Outcome = dictation::SafeTextReplacer::Outcome;

  std::mutex mutex;
  Gate replaceGate, polishGate;
  bool refuse = false;
  CleanupState polishState = CleanupState::cleaned;
  std::atomic<int> polishes{0};
  std::vector<std::pair<std::string, std::string>> replaced;
  std::vector<std::string> clipboard;
};

}  // namespace tessary::lifecycle::test
