/*
 * Builds and runs the listing viewer: a list of entries over a log view, with a status panel,
 * command buttons and two context menus. The constructor creates the model, builds the widgets,
 * calls Loaded and then RestoreState, which applies stored column widths and window placement.
 * done saves that state, unless work is running, in which case it only stops the work. ViewFile
 * loads a file into a viewer on the stack, shows any message, and runs the window only when the
 * file is viewable.
 */
#include "config/SecretMemory.h"
#include "ui/viewer/ViewerForm.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "config/WindowState.h"
#include "ui/translation/MessageBox.h"
#include "ui/translation/TranslateTexts.h"
#include "ui/translation/WidgetWalk.h"
#include "runs/FormatText.h"
#include "ui/viewer/EntryListModel.h"
#include "ui/viewer/LogView.h"

namespace {

constexpr std::string_view kFormName = "Form4";
// Height used whenever the window is sized to its columns because no placement was stored.
constexpr int kDesignedHeight = 370;
constexpr int kStatusPanelWidth = 50;
// Designed widths of the columns; the last two as a list view makes columns without one.
const std::vector<int> kDesignedColumnWidths = {250, 100, 100, 50, 50, 130};
constexpr int kMeasuredRows = 100;

// A place stored on a monitor that is gone would put the window out of reach.
bool OnSomeScreen(const QRect& rect) {
  // A rectangle counts as reachable if it overlaps any screen's available area at all.
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(rect)) return true;
  }
  return false;
}

// The button takes the action's text and enabled state and triggers it; permanent widgets sit on
// the right of the status bar, apart from the panel.
QToolButton* CommandButton(QStatusBar& bar, QAction& action) {
  auto* button = new QToolButton(&bar);
  button->setDefaultAction(&action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar.addPermanentWidget(button);
  return button;
}

// For a scroll area, the request's position is in viewport coordinates, so it is mapped through
// viewport() to place the menu at the cursor.
void AttachMenu(QAbstractScrollArea& view, QMenu& menu) {
  view.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&view, &QWidget::customContextMenuRequested, &menu,
                   [&view, &menu](const QPoint& position) { menu.popup(view.viewport()->mapToGlobal(position)); });
}

}  // namespace

TForm4::TForm4(const TViewerContext& context, QWidget* parent)
    : tBaseTranslatedForm(parent),
      store_(context.Store),
      progress_(context.Progress),
      saveFilter_(QStringLiteral("Всички файлове (*)")) {
  setObjectName(QStringLiteral("Form4"));
  // The caption is the file's path, never a text to translate.
  ExcludeFromTranslation(*this);
  // The model is made before BuildWindow, which hands it to the list view; the form owns it as its
  // Qt parent.
  entries_ = new TEntryListModel(context.Locale, this);
  BuildWindow();
  Loaded();
  RestoreState();
}

TForm4::~TForm4() { WipeText(password_); }

void TForm4::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  // Without margins or spacing, the list, the log and the status bar fill the window edge to edge.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  listView1_ = new QTreeView(this);
  listView1_->setObjectName(QStringLiteral("ListView1"));
  listView1_->setModel(entries_);
  listView1_->setRootIsDecorated(false);
  // Uniform row heights let the view skip measuring each row of a large listing.
  listView1_->setUniformRowHeights(true);
  listView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several entries may be extracted at once.
  listView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The model's row order stands: the view does not sort, and header clicks do nothing.
  listView1_->setSortingEnabled(false);
  listView1_->header()->setSectionsClickable(false);
  listView1_->header()->setStretchLastSection(true);
  // Columns are widened to fit the rows a screen or two shows; measuring the
  // default thousand rows took a sixth of a large listing's time.
  listView1_->header()->setResizeContentsPrecision(kMeasuredRows);
  // These are the designed widths; RestoreState may later replace them with stored ones.
  for (int column = 0; column < static_cast<int>(kDesignedColumnWidths.size()); ++column) {
    listView1_->setColumnWidth(column, kDesignedColumnWidths[static_cast<std::size_t>(column)]);
  }
  layout->addWidget(listView1_);

  richEdit1_ = new TLogView(this);
  richEdit1_->setObjectName(QStringLiteral("RichEdit1"));
  layout->addWidget(richEdit1_);

  auto* statusBar = new QStatusBar(this);
  statusBar->setObjectName(QStringLiteral("StatusBar1"));
  statusBar->setSizeGripEnabled(true);
  statusPanel_ = new QLabel(statusBar);
  statusPanel_->setTextFormat(Qt::PlainText);
  statusPanel_->setMinimumWidth(kStatusPanelWidth);
  // The panel is filled by ShowListedCount, which ChangeLanguage calls again, so its text is kept
  // out of the translation walk.
  ExcludeFromTranslation(*statusPanel_);
  statusBar->addWidget(statusPanel_);
  layout->addWidget(statusBar);

  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  // Ctrl+F and Ctrl+N appear in both menus; NewCommand gives each pair the focus scope of its own
  // view.
  popupMenu1_->addAction(
      NewCommand("miFindError", QStringLiteral("Търсене на грешка"), Qt::CTRL | Qt::Key_F, *richEdit1_, &TForm4::FindError));
  popupMenu1_->addAction(NewCommand("miFindNextError", QStringLiteral("Следваща грешка"), Qt::CTRL | Qt::Key_N,
                                    *richEdit1_, &TForm4::FindNextError));
  popupMenu2_ = new QMenu(this);
  popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
  popupMenu2_->addAction(
      NewCommand("miFindFile", QStringLiteral("Търсене на файл..."), Qt::CTRL | Qt::Key_F, *listView1_, &TForm4::FindFile));
  popupMenu2_->addAction(
      NewCommand("miFindNext", QStringLiteral("Следващ файл"), Qt::CTRL | Qt::Key_N, *listView1_, &TForm4::FindNext));
  popupMenu2_->addSeparator();
  popupMenu2_->addAction(NewCommand("miSaveToFile", QStringLiteral("Запис във файл..."), Qt::CTRL | Qt::Key_S,
                                    *listView1_, &TForm4::SaveToFile));
  // Test and Extract are bound to the list view, so their shortcuts act only while the list has
  // the focus.
  acTestArchive_ = NewCommand("acTestArchive", QStringLiteral("&Тестване на архива"), Qt::CTRL | Qt::Key_T,
                              *listView1_, &TForm4::TestArchive);
  acExtract_ = NewCommand("acExtract", QStringLiteral("&Извличане..."), Qt::CTRL | Qt::Key_E, *listView1_,
                          &TForm4::ExtractEntries);
  // Stop is a plain action with no view and no shortcut; its button is hidden here.
  acStopWork_ = new QAction(QStringLiteral("&Стоп"), this);
  acStopWork_->setObjectName(QStringLiteral("acStopWork"));
  connect(acStopWork_, &QAction::triggered, this, &TForm4::StopWork);
  popupMenu2_->addSeparator();
  popupMenu2_->addAction(acTestArchive_);
  popupMenu2_->addAction(acExtract_);
  archiveButtons_ = {CommandButton(*statusBar, *acTestArchive_), CommandButton(*statusBar, *acExtract_)};
  stopButton_ = CommandButton(*statusBar, *acStopWork_);
  stopButton_->hide();
  // Both archive buttons start hidden, while their actions stay in the list's menu.
  ShowArchiveCommands(false);
  AttachMenu(*richEdit1_, *popupMenu1_);
  AttachMenu(*listView1_, *popupMenu2_);
}

void TForm4::ShowArchiveCommands(bool shown) {
  for (QToolButton* button : archiveButtons_) button->setVisible(shown);
}

// A command of a context menu that also answers its shortcut, but only while
// its own view has the focus: both views use Ctrl+F and Ctrl+N.
QAction* TForm4::NewCommand(const char* name, const QString& caption, QKeyCombination shortcut, QWidget& view,
                            void (TForm4::*command)()) {
  // The form owns the action, and the view's action list gives the shortcut its scope.
  auto* action = new QAction(caption, this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  // This context fires the shortcut only while the focus is in the view or its children, which
  // lets both views use the same keys.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  view.addAction(action);
  connect(action, &QAction::triggered, this, command);
  return action;
}

// The save filter is a variable, not a widget text, so it is translated by name; the status count
// is then rewritten in the new language.
void TForm4::ChangeLanguage() {
  tBaseTranslatedForm::ChangeLanguage();
  TranslateTable(*this, "ViewerText", ViewerText);
  TranslateVariable(this, "SaveDialog1.Filter", saveFilter_);
  ShowListedCount();
}

QString TForm4::Text(ViewerTextIndex index, const std::string& first, const std::string& second) const {
  // Fills the indexed ViewerText entry with up to two arguments through FormatText.
  return QString::fromStdString(FormatText(ViewerText[index], {first, second}));
}

QString TForm4::StatusText() const { return statusPanel_->text(); }

void TForm4::RestoreState() {
  // kDesignedColumnWidths is passed in as the default for widths that were never stored.
  const std::vector<int> widths = ReadColumnWidths(store_, kFormName, "ListView1", kDesignedColumnWidths);
  for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
    listView1_->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
  }
  const auto placement = ReadWindowPlacement(store_, kFormName);
  // Remembered so that FitColumnsOnFirstOpen leaves a stored size alone.
  sizeChosen_ = placement.has_value();
  if (!placement) {
    FitColumns();
    return;
  }
  const QRect stored(placement->Left, placement->Top, placement->Width, placement->Height);
  // A stored rectangle that lies off every screen keeps only its size, and the window system
  // chooses the position.
  if (OnSomeScreen(stored)) {
    setGeometry(stored);
  } else {
    resize(stored.size());
  }
  // The window is maximised after the normal geometry is set, so restoring it goes back to the
  // stored rectangle.
  if (placement->State == kWindowMaximised) setWindowState(Qt::WindowMaximized);
}

void TForm4::FitColumns() {
  // The width needed to show every column is the header length, plus both frame borders, plus a
  // vertical scroll bar. For example, the designed widths total 680, and with a 1-pixel frame and
  // a 16-pixel bar that gives 698.
  const int columns = listView1_->header()->length() + 2 * listView1_->frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Uses the window's screen, else the primary one; with no screen at all, the columns' width
  // stands uncapped.
  const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  // The width is capped at nine tenths of the available area: on a 1920-pixel-wide screen that is
  // 1728.
  const int widest = shown != nullptr ? shown->availableGeometry().width() * 9 / 10 : columns;
  resize(std::min(columns, widest), kDesignedHeight);
}

void TForm4::FitColumnsOnFirstOpen() {
  // A size the user gave the viewer stays.
  if (!sizeChosen_) FitColumns();
}

void TForm4::SaveState() {
  std::vector<int> widths;
  for (int column = 0; column < entries_->columnCount(); ++column) widths.push_back(listView1_->columnWidth(column));
  WriteColumnWidths(store_, kFormName, "ListView1", widths);
  // normalGeometry holds the unmaximised rectangle; when it is invalid, the current geometry is
  // stored instead.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  WriteWindowPlacement(store_, kFormName,
                       {normal.x(), normal.y(), normal.width(), normal.height(),
                        isMaximized() ? kWindowMaximised : kWindowNormal});
}

void TForm4::done(int result) {
  // While work runs, closing only asks for a stop, and this close is dropped; the state is saved
  // on a later done.
  if (working_) {
    // The work returns to the window's own loop; the window closes after.
    StopWork();
    return;
  }
  SaveState();
  tBaseTranslatedForm::done(result);
}

void ViewFile(QWidget* parent, const std::string& fileName, const TViewerContext& context) {
  // The viewer is modal and lives on the stack: exec blocks until it is done, and the form is
  // destroyed when ViewFile returns.
  TForm4 viewer(context, parent);
  const TViewerLoad load = viewer.Load(fileName);
  // With a viewable file the message is a warning shown before the window opens; otherwise it is
  // critical and the window never opens.
  if (!load.Message.isEmpty()) {
    ShowMessageBox(parent, load.Viewable ? QMessageBox::Warning : QMessageBox::Critical, load.Message);
  }
  if (load.Viewable) viewer.exec();
}
