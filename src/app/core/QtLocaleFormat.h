#pragma once

#include <QLocale>

#include "runs/LocaleFormat.h"

// The user's date, time and number formats, from the system locale.
class TQtLocaleFormat : public ILocaleFormat {
 public:
  explicit TQtLocaleFormat(QLocale locale = QLocale::system());

  std::string ShortDate(TDateTime value) const override;
  // The locale's long time without its time zone.
  std::string LongTime(TDateTime value) const override;
  std::string TimeSeparator() const override { return timeSeparator_; }
  std::string DecimalSeparator() const override { return locale_.decimalPoint().toStdString(); }
  std::string ThousandsSeparator() const override { return locale_.groupSeparator().toStdString(); }

 private:
  QLocale locale_;
  QString longTimeFormat_;
  std::string timeSeparator_;
};
