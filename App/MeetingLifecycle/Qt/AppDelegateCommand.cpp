// The spoken command: capture the selected text, then rewrite it by a preset
// or a spoken instruction and put the rewrite in its place. The selection is
// read through accessibility, else from the PRIMARY selection the focused
// application owns; no copy keys are sent. The command's hold is let go on
// every way out.
#include "App/AppModel/Qt/PoolTask.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/RequiredModelsGate.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "Core/Text/Text.h"

namespace tessary {

namespace {
constexpr const char* kChoose = "Choose a rewrite, or speak an instruction.";
constexpr const char* kSelectFirst = "Select text, then try again.";
constexpr const char* kOneAtATime = "Still rewriting — one at a time.";
constexpr const char* kListening = "Listening for an instruction…";
constexpr const char* kNoInstruction = "Didn't catch an instruction — try again.";
constexpr const char* kRewriting = "Rewriting on-device…";
constexpr const char* kNoRewrite = "Couldn't rewrite that — try again.";
constexpr const char* kCannotApply = "Couldn’t apply that — try again.";

// Clears the command's hold when the coroutine ends, however it ends.
struct CommandHold {
  QPointer<AppDelegate> self;
  std::function<void(AppDelegate&)> finish;
  ~CommandHold() {
    if (self) finish(*self);
  }
};
}  // namespace

void AppDelegate::startCommand(bool fromResult) {
  if (refuseIfCaptureBusy(RedesignPanel::Mode::command)) return;
  if (!lifecycle::passRequiredModelsGate(env_.requiredModelsReady)) {
    if (env_.activateApplication) env_.activateApplication();
    routes_.request(lifecycle::ModelsRequiredRoute{app::ModelGatedAction::rewrite}, true);
    return;
  }
  renewNotchSession();
  isRunningCommand_ = true;
  Q_EMIT captureStateChanged();
  if (env_.panel) env_.panel->setRewriteBusy(true);
  Run run;
  run.task = std::make_shared<QCoro::Task<>>(runCommandStart(notchSession_.value_or(""), fromResult));
  commandTask_ = std::move(run);
}

QCoro::Task<> AppDelegate::runCommandStart(std::string session, bool fromResult) {
  QPointer<AppDelegate> self(this);
  CommandHold hold{self, [](AppDelegate& d) { d.finishCommand(); }};
  std::string exact;
  if (fromResult && env_.panel && env_.panel->result()) {
    // The dictation's own text, where the dictation left its anchor.
    exact = env_.panel->result()->insertedText;
  } else {
    const CommandServices services = env_.command;
    auto rewrite = env_.rewriteServices;
    auto read = app::onPool([services, rewrite] {
      std::optional<Anchor> anchor = rewrite ? rewrite->captureAnchor() : std::nullopt;
      std::optional<std::string> text;
      if (services.selectionByAccessibility) text = services.selectionByAccessibility();
      if (!text || text::trimmingWhitespaceAndNewlines(*text).empty()) {
        text = services.primarySelection ? services.primarySelection() : std::nullopt;
      }
      return std::make_pair(anchor, text.value_or(""));
    });
    auto [anchor, selected] = co_await std::move(read);
    if (!self || !isCurrentNotchSession(session)) co_return;
    if (rewrite) resultAnchor_ = anchor;
    exact = std::move(selected);
  }
  if (!self || !isCurrentNotchSession(session)) co_return;
  pendingSelection_ = {exact, text::trimmingWhitespaceAndNewlines(exact)};
  if (auto* panel = env_.panel) {
    panel->setCollapsed(false);
    panel->setMode(RedesignPanel::Mode::command);
    panel->setCommandSelection(QString::fromStdString(pendingSelection_.forModel));
    panel->setCommandInstruction({});
    panel->setCommandResult({});
    if (env_.showPanel) env_.showPanel();
    panel->setCommandStatus(QString::fromUtf8(pendingSelection_.forModel.empty() ? kSelectFirst : kChoose));
  }
}

void AppDelegate::finishCommand() {
  isRunningCommand_ = false;
  Q_EMIT captureStateChanged();
  if (!env_.panel) return;
  env_.panel->setRewriteBusy(false);
  const auto reason = captureBusyReason();
  env_.panel->setExternalBusyReason(reason ? std::optional<QString>(QString::fromStdString(*reason)) : std::nullopt);
}

void AppDelegate::rewriteAction(const std::string& action) {
  if (pendingSelection_.forModel.empty()) {
    if (env_.panel) env_.panel->setCommandStatus(QString::fromUtf8(kSelectFirst));
    return;
  }
  if (isRunningCommand_) {
    if (env_.panel) env_.panel->setCommandStatus(QString::fromUtf8(kOneAtATime));
    return;
  }
  isRunningCommand_ = true;
  Q_EMIT captureStateChanged();
  if (env_.panel) env_.panel->setRewriteBusy(true);
  // A claim refused because a new session began runs nothing: the hold is let go here then.
  QPointer<AppDelegate> self(this);
  runRewrite({RewriteOperation::Kind::command, action}, [self] {
    if (self) self->finishCommand();
  });
}

QCoro::Task<> AppDelegate::commandOperation(std::string action, std::string token) {
  QPointer<AppDelegate> self(this);
  CommandHold hold{self, [](AppDelegate& d) { d.finishCommand(); }};
  std::string instruction = action;
  if (action == "__speak__") {
    if (env_.panel) env_.panel->setCommandStatus(QString::fromUtf8(kListening));
    Utterance heard = co_await listenForUtterance(UtteranceField::commandInstruction);
    if (!self) co_return;
    if (heard.text.empty()) {
      if (env_.panel) {
        env_.panel->setCommandStatus(
            QString::fromStdString(heard.issue ? heard.issue->sentence() : std::string(kNoInstruction)));
      }
      co_return;
    }
    instruction = heard.text;
  } else if (env_.panel) {
    env_.panel->setCommandInstruction(QString::fromStdString(action));
  }
  if (instruction.empty()) {
    if (env_.panel) env_.panel->setCommandStatus(QString::fromUtf8(kNoInstruction));
    co_return;
  }
  co_await runCommand(pendingSelection_, instruction, true, token);
}

QCoro::Task<> AppDelegate::runCommand(CapturedSelection selection, std::string instruction, bool apply,
                                      std::optional<std::string> token) {
  QPointer<AppDelegate> self(this);
  const std::optional<std::string> session = notchSession_;
  if (auto* panel = env_.panel) {
    panel->setMode(RedesignPanel::Mode::command);
    panel->setCommandSelection(QString::fromStdString(selection.forModel));
    panel->setCommandInstruction(QString::fromStdString(instruction));
    panel->setCommandStatus(QString::fromUtf8(kRewriting));
    if (env_.showPanel) env_.showPanel();
  }
  const CommandServices services = env_.command;
  auto rewrite = app::onPool([services, selection, instruction] {
    try {
      return services.rewriteText ? text::trimmingWhitespaceAndNewlines(
                                        services.rewriteText(selection.forModel, instruction))
                                  : std::string();
    } catch (const std::exception&) {
      return std::string();
    }
  });
  const std::string result = co_await std::move(rewrite);
  // A newer use of the panel took over while the model ran: leave its text and panel alone.
  if (!self || !isCurrentNotchSession(session) || !env_.panel) co_return;
  if (result.empty()) {
    env_.panel->setCommandStatus(QString::fromUtf8(kNoRewrite));
    co_return;
  }
  env_.panel->setCommandResult(QString::fromStdString(result));
  if (!apply) {
    env_.panel->setCommandStatus(QString::fromStdString("→ " + result));
    co_return;
  }
  if (!token) {
    env_.panel->setCommandStatus(QString::fromUtf8(kCannotApply));
    co_return;
  }
  const std::string appName = resultAnchor_ ? resultAnchor_->appName : std::string("that app");
  co_await applyReplacement(selection.exact, result, appName, *token);
  if (!self || !isCurrentNotchSession(session) || !env_.panel) co_return;
  env_.panel->setCommandStatus({});
}

QCoro::Task<> AppDelegate::commandFinished() {
  QPointer<AppDelegate> self(this);
  co_await awaitRun(commandTask_);
  if (self) co_await awaitRun(rewriteTask_);
}

}  // namespace tessary
