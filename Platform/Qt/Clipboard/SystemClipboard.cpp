#include "Platform/Qt/Clipboard/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessary::platform::clipboard {
namespace {

QClipboard* board() { return qGuiApp ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

std::optional<std::string> clipboardText() {
  auto* clipboard = board();
  if (!clipboard) return std::nullopt;
  const auto* data = clipboard->mimeData();
  if (!data || !data->hasText()) return std::nullopt;
  return data->text().toStdString();
}

void setClipboardText(const std::string& text, bool transient) {
  auto* clipboard = board();
  if (!clipboard) return;
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(text));
  if (transient) data->setData(kTransientFormat, "secret");
  clipboard->setMimeData(data);
}

void clearClipboard() {
  if (auto* clipboard = board()) clipboard->clear();
}

ClipboardSnapshot snapshotClipboard() {
  auto* clipboard = board();
  if (!clipboard) return {};
  const auto* data = clipboard->mimeData();
  if (!data) return {};
  ClipboardEntry entry;
  for (const auto& format : data->formats()) {
    const QByteArray bytes = data->data(format);
    // A format offered without data is left out, as it cannot be put back.
    if (bytes.isNull()) continue;
    entry.formats.emplace_back(format.toStdString(), bytes.toStdString());
  }
  if (entry.formats.empty()) return {};
  return {entry};
}

void restoreClipboard(const ClipboardSnapshot& snapshot) {
  auto* clipboard = board();
  if (!clipboard) return;
  clipboard->clear();
  for (const auto& entry : snapshot) {
    if (entry.formats.empty()) continue;
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : entry.formats)
      data->setData(QString::fromStdString(format), QByteArray::fromStdString(bytes));
    clipboard->setMimeData(data);
    return;  // the desktop clipboard holds one entry
  }
}

bool ownsClipboard() {
  auto* clipboard = board();
  return clipboard && clipboard->ownsClipboard();
}

std::optional<std::string> primarySelectionText() {
  auto* clipboard = board();
  if (!clipboard || !clipboard->supportsSelection()) return std::nullopt;
  const auto* data = clipboard->mimeData(QClipboard::Selection);
  if (!data || !data->hasText()) return std::nullopt;
  return data->text().toStdString();
}

}  // namespace tessary::platform::clipboard
