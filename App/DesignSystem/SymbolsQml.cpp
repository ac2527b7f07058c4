#include "App/DesignSystem/SymbolsQml.h"

#include "App/DesignSystem/Tokens/Symbols.h"

namespace tessary::design {

QUrl TYSymbols::url(const QString& symbolName) const {
  const std::string_view file = symbolFile(symbolName.toStdString());
  if (file.empty()) return {};
  return QUrl::fromLocalFile(QString::fromUtf8(kSymbolFolder.data(), kSymbolFolder.size()) + QLatin1Char('/') +
                             QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())));
}

}  // namespace tessary::design
