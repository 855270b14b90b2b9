// Shows every window and box of the program in a language on the display it
// is given and saves a PNG of each (every tab of the settings dialog, its
// remote browser listing an FTP server, and its file picker too), for a
// person to look at. It also names every text that is cut.
// Usage: window_screenshots LANGUAGE_FOLDER CODE OUTPUT_PREFIX
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "support/RemoteServers.h"
#include "ui/remote-browser/RemoteBrowser.h"
#include "ui/settings/RemoteTab.h"
#include "ui/settings/SettingsForm.h"
#include "ui/translation/ClippedTexts.h"
#include "ui/translation/TranslatedWindows.h"
#include "ui/translation/Translation.h"

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
}

// Saves the window's picture and reports its cut texts; their number.
int Take(QWidget& window, const QString& file) {
  Settle();
  const QStringList clipped = ClippedTexts(window);
  for (const QString& text : clipped) std::printf("clipped in %s: %s\n", qPrintable(file), qPrintable(text));
  window.grab().save(file);
  return static_cast<int>(clipped.size());
}

// The settings dialog's tabs, its browser over a local FTP server, and the
// picker of the files to archive.
int TakeSettings(TForm2& form, const QString& prefix) {
  int clipped = 0;
  auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    clipped += Take(form, prefix + QStringLiteral("-tab%1.png").arg(tab + 1));
  }
  TFtpServer server(kTestUser, kTestPassword);
  testsupport::WriteFile(server.Root() + "srv/reports/2026-quarter-1.ods", std::string(123456, 'x'));
  testsupport::WriteFile(server.Root() + "srv/notes.txt", "notes");
  form.findChild<QComboBox*>(QStringLiteral("cbProtocol"))->setCurrentIndex(kProtocolFtp);
  form.findChild<QLineEdit*>(QStringLiteral("edtHost"))->setText(QString::fromStdString(server.Address()));
  form.findChild<QLineEdit*>(QStringLiteral("edtUsername"))->setText(QString::fromStdString(kTestUser));
  form.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QString::fromStdString(kTestPassword));
  form.findChild<QAbstractButton*>(QStringLiteral("btnConect"))->click();
  for (TfrSSH* browser : form.findChildren<TfrSSH*>()) {
    for (int i = 0; i < 100 && browser->lvFiles().topLevelItemCount() < 2; ++i) Settle();
    if (browser->lvFiles().topLevelItemCount() > 1) {
      browser->lvFiles().setCurrentItem(browser->lvFiles().topLevelItem(1));
      browser->lvFilesDblClick();
    }
    clipped += Take(*browser, prefix + QStringLiteral("-browser.png"));
  }
  tabs->setCurrentIndex(2);
  QTimer::singleShot(500, [&clipped, &prefix] {
    if (auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      clipped += Take(*picker, prefix + QStringLiteral("-picker.png"));
      picker->reject();
    }
  });
  form.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
  return clipped;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LANGUAGE_FOLDER CODE OUTPUT_PREFIX\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Nolt 2"));
  QApplication::setQuitOnLastWindowClosed(false);
  tTranslation translation({argv[1]});
  translation.SetLanguage(argv[2]);
  // Pictures in another language than their names say would pass unseen.
  const auto& languages = translation.Languages();
  if (std::none_of(languages.begin(), languages.end(), [&](const TLanguage& language) {
        return language.Code == argv[2] && !language.Path.empty();
      })) {
    std::fprintf(stderr, "%s: no language file for %s in %s\n", argv[0], argv[2], argv[1]);
    return 1;
  }
  const QString prefix = QString::fromLocal8Bit(argv[3]);

  int clipped = 0;
  for (const TWindowFactory& factory : TranslatedWindows()) {
    TWindowWorld world;
    const std::unique_ptr<QWidget> window = factory.Make(world);
    window->show();
    const QString windowPrefix = prefix + QLatin1Char('-') + QString::fromStdString(factory.Name);
    if (auto* settings = qobject_cast<TForm2*>(window.get())) {
      clipped += TakeSettings(*settings, windowPrefix);
    } else {
      clipped += Take(*window, windowPrefix + QStringLiteral(".png"));
    }
  }
  return clipped == 0 ? 0 : 1;
}
