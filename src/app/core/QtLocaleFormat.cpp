#include "app/core/QtLocaleFormat.h"

#include <QDateTime>

namespace {

QDate DateOf(TDateTime value) {
  const auto parts = platform::DecodeDateTime(value);
  return {parts.year, parts.month, parts.day};
}

QTime TimeOf(TDateTime value) {
  const auto parts = platform::DecodeDateTime(value);
  return {parts.hour, parts.minute, parts.second};
}

// A letter or quote beside a run of 't' makes it part of a word or a quoted
// text, not the zone's field.
bool JoinsField(const QString& format, qsizetype at) {
  if (at < 0 || at >= format.size()) return false;
  const char16_t c = format[at].unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'\'';
}

bool IsAsciiSpace(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The run log and the list show local clock times; a zone name adds nothing.
// Each field of 't's goes with the white space before it. Scanned by hand, as
// a regular expression would map its library into every run for this alone.
QString WithoutTimeZone(const QString& format) {
  QString kept;
  for (qsizetype at = 0; at < format.size();) {
    qsizetype end = at;
    while (end < format.size() && format[end] == u't') ++end;
    if (end == at) {
      kept += format[at++];
      continue;
    }
    if (JoinsField(format, at - 1) || JoinsField(format, end)) {
      kept += QStringView(format).sliced(at, end - at);
    } else {
      while (!kept.isEmpty() && IsAsciiSpace(kept.back())) kept.chop(1);
    }
    at = end;
  }
  return kept.trimmed();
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
