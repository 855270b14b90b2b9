// Shows the settings dialog in a language on the display it is given and
// saves a PNG of each tab and of a remote browser, for a person to look at.
// It also names every caption that is narrower than its text needs.
// Usage: settings_screenshots LANGUAGE_FOLDER CODE OUTPUT_PREFIX
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QThread>
#include <cstdio>

#include "config/dialog/RemoteTab.h"
#include "config/dialog/SettingsForm.h"
#include "i18n/Translation.h"
#include "platform/RegFile.h"
#include "remote/browser/RemoteBrowser.h"

namespace {

// Builds the settings dialog from fixed sample settings, sources and remote entries, shows each
// tab in turn, and saves a grab of each tab. It then opens a remote browser from the remote tab
// and grabs that window the same way. Settle lets the event loop run 20 times with a 20 ms sleep
// between runs, about 400 ms in all, so layout and painting are finished before anything is
// measured or grabbed. The exit code is 2 for wrong arguments, 1 when any caption was clipped, and
// 0 otherwise.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
}

// A caption shown narrower than its text.
int ReportClipped(const QWidget& window) {
  // Only labels and buttons count as captions, and hidden ones are skipped, because their width
  // means nothing.
  int clipped = 0;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    const bool caption = qobject_cast<const QLabel*>(widget) != nullptr ||
                         qobject_cast<const QAbstractButton*>(widget) != nullptr;
    // A caption is clipped when its current width is smaller than the width its size hint asks
    // for.
    if (!caption || !widget->isVisible() || widget->width() >= widget->sizeHint().width()) continue;
    std::printf("clipped: %s (%d of %d pixels)\n", widget->objectName().toUtf8().constData(), widget->width(),
                widget->sizeHint().width());
    ++clipped;
  }
  return clipped;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name plus three arguments makes four.
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LANGUAGE_FOLDER CODE OUTPUT_PREFIX\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Nolt 2"));
  // The translation is loaded from the given folder, and the code picks the language the dialog is
  // shown in.
  tTranslation translation({argv[1]});
  translation.SetLanguage(argv[2]);
  const QString prefix = QString::fromLocal8Bit(argv[3]);

  // Every field is filled so that each tab shows text in its controls. A block size of 100 *
  // 1048576 is 104857600 bytes.
  ArchiverSettings settings;
  settings.ArchiveFolder = "/home/user/Backups/Nolt2/";
  settings.SolidArchive = false;
  settings.BlockSize = 100 * 1048576;
  // Each pair is a start and an end given as a fraction of a day. The second pair ends earlier in
  // the day than it starts.
  settings.Periods = {{8.0 / 24, 12.0 / 24}, {22.0 / 24, 2.0 / 24}};
  settings.ExcludeMasks = "*.tmp;*/cache/*";
  settings.RemoteHost = "backup.example.org:2222";
  settings.RemoteUser = "archiver";
  settings.RemotePassword = "S3cret!pw";
  settings.RemotePrivateKey = "~/.ssh/id_ed25519";
  const SourceList sources{"/home/user/Documents/*/*.*", "/home/user/Pictures/*.jpg"};
  const RemoteList remote{"/srv/www/data/*", "/etc/nginx/nginx.conf"};
  platform::TMyRegFile store;
  TKript kript;
  TFixedLocaleFormat locale;
  const TSettingsDialogInput input{settings,           sources, remote, true, false, {}, "/nonexistent/known_hosts",
                                   kript,              store,   locale};

  TForm2 form(input);
  form.show();
  Settle();
  // The tab widget is found by its object name, and its tabs are grabbed in index order.
  auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  int clipped = 0;
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    Settle();
    clipped += ReportClipped(form);
    // Files are numbered from 1, so the first tab is saved as PREFIX-tab1.png.
    form.grab().save(prefix + QStringLiteral("-tab%1.png").arg(tab + 1));
  }
  // The browser is a window of its own, so it is settled, checked and grabbed apart from the
  // dialog.
  TfrSSH* browser = form.RemoteTab().OpenBrowser();
  Settle();
  clipped += ReportClipped(*browser);
  browser->grab().save(prefix + QStringLiteral("-browser.png"));
  return clipped == 0 ? 0 : 1;
}
