#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <memory>
#include <stdexcept>

#include "support/MessageBoxAnswers.h"
#include "support/TempDir.h"
#include "support/TestApplication.h"
#include "ui/settings/SettingsForm.h"

// The settings dialog, shown, over records of the test's own as the main
// window opens it.
class SettingsFormFixture : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }

  TForm2& Form() {
    if (!form_) {
      form_ = std::make_unique<TForm2>(input);
      form_->show();
    }
    return *form_;
  }

  // The next Form() is made anew from the records.
  void ResetForm() { form_.reset(); }

  template <class Control>
  Control& Find(const char* name) {
    auto* control = Form().findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return *control;
  }
  void Click(const char* button) { Find<QAbstractButton>(button).click(); }
  void Type(const char* box, const QString& text) { Find<QLineEdit>(box).setText(text); }
  void SetTime(const char* picker, int hour, int minute, int second = 0) {
    Find<QTimeEdit>(picker).setTime(QTime(hour, minute, second));
  }
  // Clicks the button; the texts of the message boxes it opened, each
  // answered with the button given.
  QStringList ClickAnswering(const char* button, QMessageBox::StandardButton answer = QMessageBox::Ok) {
    TMessageBoxAnswers boxes(answer);
    Click(button);
    return boxes.Texts;
  }
  bool Accepted() { return Form().result() == QDialog::Accepted && Form().isHidden(); }

  // The rows of a list view as "start - end" or "start".
  static QStringList Rows(const QTreeWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = list.topLevelItem(i);
      QStringList columns;
      for (int column = 0; column < item->columnCount(); ++column) {
        if (!item->text(column).isEmpty()) columns << item->text(column);
      }
      rows << columns.join(QLatin1Char(' '));
    }
    return rows;
  }

  testsupport::TempDir folder;
  ArchiverSettings settings = [this] {
    ArchiverSettings initial;
    initial.ArchiveFolder = folder.Path();
    return initial;
  }();
  SourceList sources;
  RemoteList remote;
  platform::TMyRegFile store;
  TKript kript;
  TFixedLocaleFormat locale;
  TSettingsDialogInput input{settings, sources, remote, false, false, {}, folder / "known_hosts", kript, store, locale};

 private:
  std::unique_ptr<TForm2> form_;
};
