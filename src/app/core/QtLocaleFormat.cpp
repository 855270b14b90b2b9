#include "app/core/QtLocaleFormat.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

QDate DateOf(TDateTime value) {
  const auto parts = platform::DecodeDateTime(value);
  return {parts.year, parts.month, parts.day};
}

QTime TimeOf(TDateTime value) {
  const auto parts = platform::DecodeDateTime(value);
  return {parts.hour, parts.minute, parts.second};
}

// The run log and the list show local clock times; a zone name adds nothing.
QString WithoutTimeZone(QString format) {
  static const QRegularExpression zone(QStringLiteral("\\s*(?<![A-Za-z'])t+(?![A-Za-z'])"));
  return format.remove(zone).trimmed();
}

// What the locale writes between minutes and seconds.
std::string SeparatorBetweenMinutesAndSeconds(const QLocale& locale, const QString& format) {
  const QString sample = locale.toString(QTime(13, 24, 35), format);
  const qsizetype minutes = sample.indexOf(QStringLiteral("24"));
  const qsizetype seconds = sample.indexOf(QStringLiteral("35"));
  if (minutes < 0 || seconds <= minutes + 2) return ":";
  return sample.mid(minutes + 2, seconds - minutes - 2).toStdString();
}

}  // namespace

TQtLocaleFormat::TQtLocaleFormat(QLocale locale)
    : locale_(std::move(locale)),
      longTimeFormat_(WithoutTimeZone(locale_.timeFormat(QLocale::LongFormat))),
      timeSeparator_(SeparatorBetweenMinutesAndSeconds(locale_, longTimeFormat_)) {}

std::string TQtLocaleFormat::ShortDate(TDateTime value) const {
  return locale_.toString(DateOf(value), QLocale::ShortFormat).toStdString();
}

std::string TQtLocaleFormat::LongTime(TDateTime value) const {
  return locale_.toString(TimeOf(value), longTimeFormat_).toStdString();
}
