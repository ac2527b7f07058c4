#include "App/DesignSystem/ClipboardQml.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessary::design {

void TYClipboard::copyPlainText(const QString& text) const {
  auto* data = new QMimeData();  // the clipboard takes it; other types held before are dropped
  data->setText(text);
  QGuiApplication::clipboard()->setMimeData(data);
}

QString TYClipboard::plainText() const { return QGuiApplication::clipboard()->text(); }

}  // namespace tessary::design
