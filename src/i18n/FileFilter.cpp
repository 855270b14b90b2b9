/*
 * Turns a translated filter text into Qt name filters. QtFileFilters picks the form by whether the
 * text holds '|'. QtFilter then rebuilds each entry from its description and its patterns, and
 * LinuxPatterns rewrites those patterns.
 */
#include "i18n/FileFilter.h"

#include <QRegularExpression>

namespace {

// Patterns may be separated by ';' or blanks; Qt wants single spaces, so "*.txt;*.*" becomes
// "*.txt *".
QString LinuxPatterns(const QString& patterns) {
  static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
  QStringList linux = patterns.split(separators, Qt::SkipEmptyParts);
  for (QString& pattern : linux) {
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
  }
  return linux.join(QLatin1Char(' '));
}

// "Description (patterns)" with the description's own bracketed patterns,
// if any, replaced by the given ones.
QString QtFilter(const QString& description, const QString& patterns) {
  // A description that already ends in brackets, as "Text files (*.txt)", loses them before the
  // new patterns are added, so they are not shown twice.
  static const QRegularExpression patternsAtEnd(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  return QString(description).remove(patternsAtEnd).trimmed() + QStringLiteral(" (") + LinuxPatterns(patterns) +
         QLatin1Char(')');
}

}  // namespace

QStringList QtFileFilters(const QString& filter) {
  QStringList filters;
  if (filter.contains(QLatin1Char('|'))) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts come in description/pattern pairs; a last description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << QtFilter(parts[i], parts[i + 1]);
    return filters;
  }
  // The greedy first group keeps everything up to the last bracket pair at the end; a part without
  // such a pair is kept as it is.
  static const QRegularExpression qtForm(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
  for (const QString& part : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = qtForm.match(part);
    filters << (match.hasMatch() ? QtFilter(match.captured(1), match.captured(2)) : part);
  }
  return filters;
}
