// Shows the viewer's archive commands in a language on the display it is
// given and saves PNGs for a person to look at: the list with its command
// buttons and context menu, the question about a file that is there already,
// and the summary of a test that found a damaged entry.
// Usage: viewer_screenshots LANGUAGE_FOLDER CODE OUTPUT_PREFIX WORK_FOLDER
#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/translation/Translation.h"
#include "platform/RegFile.h"
#include "runs/LocaleFormat.h"
#include "ui/viewer/EntryListModel.h"
#include "ui/viewer/OverwriteQuestion.h"
#include "ui/viewer/ViewerForm.h"

namespace {

struct TNoProgress : IListingProgress {
  void Start(bool) override {}
  void Step(int) override {}
  void Finish() override {}
};

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A small archive of a person's documents, one entry of it damaged.
std::string MakeArchive(const std::string& work) {
  const std::string tree = work + "/Documents";
  std::filesystem::create_directories(tree + "/Reports");
  std::filesystem::create_directories(tree + "/Photos");
  Write(tree + "/Reports/budget-2026.ods", std::string(48000, 'b'));
  Write(tree + "/Reports/minutes.txt", "Minutes of the meeting: BBBBBBBBBBBBBBBB");
  Write(tree + "/Photos/summer.jpg", std::string(120000, 'p'));
  Write(tree + "/notes.txt", "Call the plumber.");
  const std::string archive = work + "/Data07.zip";
  if (std::system(("cd '" + work + "' && zip -qr -n .txt '" + archive + "' Documents").c_str()) != 0) {
    std::fprintf(stderr, "zip could not make %s\n", archive.c_str());
    std::exit(1);
  }
  std::ifstream in(archive, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  bytes[bytes.find("BBBBBBBB") + 2] = 'X';
  Write(archive, bytes);
  return archive;
}

// Grabs the modal window that opens next and closes it.
void GrabNextModal(const QString& file) {
  QTimer::singleShot(600, [file] {
    if (QWidget* window = QApplication::activeModalWidget()) {
      window->grab().save(file);
      window->close();
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s LANGUAGE_FOLDER CODE OUTPUT_PREFIX WORK_FOLDER\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Nolt 2"));
  tTranslation translation({argv[1]});
  translation.SetLanguage(argv[2]);
  const QString prefix = QString::fromLocal8Bit(argv[3]);
  const std::string archive = MakeArchive(argv[4]);

  platform::TMyRegFile store;
  TFixedLocaleFormat locale;
  TNoProgress progress;
  TForm4 viewer(TViewerContext{store, locale, progress});
  viewer.Load(archive);
  viewer.resize(640, 360);
  viewer.move(40, 40);
  viewer.show();
  Settle();
  for (int row : {1, 2}) {
    viewer.ListView1()->selectionModel()->select(viewer.Entries().index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  viewer.PopupMenu2()->popup(viewer.mapToGlobal(QPoint(260, 120)));
  Settle();
  QGuiApplication::primaryScreen()->grabWindow(0, 30, 30, 700, 400).save(prefix + QStringLiteral("-commands.png"));
  viewer.PopupMenu2()->hide();

  TOverwriteForm question(&viewer);
  GrabNextModal(prefix + QStringLiteral("-overwrite.png"));
  question.Ask("Documents/Reports/minutes.txt");

  GrabNextModal(prefix + QStringLiteral("-test-summary.png"));
  viewer.TestArchive();
  return 0;
}
