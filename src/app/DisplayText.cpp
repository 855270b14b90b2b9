#include "app/DisplayText.h"

QString DisplayText(std::string_view text) {
  QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

QString SingleLineText(std::string_view text) { return DisplayText(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); }
