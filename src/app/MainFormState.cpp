/*
 * Writes the main window's layout, the list's column widths, the toolbar text mode, the shut-down
 * switch and the window's placement to the store, and reads them back. Restore applies the stored
 * layout first and the placement last. It also applies the toolbar mode right after setting it,
 * because setting the mode only stores it. Placement falls back to the designed size, widened to
 * the toolbar's needs and centred on the primary screen.
 */
#include "app/MainFormState.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/MainToolbar.h"
#include "config/WindowState.h"

namespace {

constexpr std::string_view kFormName = "MainForm";
constexpr std::string_view kLayout = "Layout";
constexpr QSize kDesignedSize(631, 404);

QRect CentredOnDesktop(QSize size) {
  QRect rect(QPoint(), size);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) rect.moveCenter(screen->availableGeometry().center());
  return rect;
}

// A window whose stored place is on no screen any more (a monitor was
// removed) comes back centred.
bool OnSomeScreen(const QRect& rect) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(rect)) return true;
  }
  return false;
}

void RestorePlacement(const platform::TMyRegFile& store, QMainWindow& window) {
  const auto placement = ReadWindowPlacement(store, kFormName);
  // Wider than designed where this desktop's fonts need it for the whole toolbar.
  QRect rect = CentredOnDesktop(kDesignedSize.expandedTo(QSize(window.sizeHint().width(), 0)));
  if (placement) {
    const QRect stored(placement->Left, placement->Top, placement->Width, placement->Height);
    // For example, a window stored at x 3000 on a monitor that is now gone comes back centred,
    // with its stored width and height.
    rect = OnSomeScreen(stored) ? stored : CentredOnDesktop(stored.size());
  }
  window.setGeometry(rect);
  if (placement && placement->State == kWindowMaximised) window.setWindowState(Qt::WindowMaximized);
}

void SavePlacement(platform::TMyRegFile& store, const QMainWindow& window) {
  // The normal geometry keeps a maximised window's unmaximised place; before the window has one,
  // its current geometry is used.
  const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  const int state = window.isMaximized() ? kWindowMaximised : kWindowNormal;
  WriteWindowPlacement(store, kFormName, {normal.x(), normal.y(), normal.width(), normal.height(), state});
}

}  // namespace

void RestoreMainFormState(const platform::TMyRegFile& store, const TMainFormParts& parts) {
  const std::string layout = store.ReadString(kFormName, kLayout, "");
  parts.Window.restoreState(QByteArray::fromBase64(QByteArray::fromStdString(layout)));
  parts.List.SetColumnWidths(
      ReadColumnWidths(store, kFormName, parts.List.objectName().toStdString(), parts.List.ColumnWidths()));
  SetToolbarTextMode(parts.Toolbar, ReadToolbarTextMode(store));
  ApplyToolbarTextMode(parts.Toolbar);
  parts.ShutDown.setChecked(ReadShutdownSwitch(store));
  RestorePlacement(store, parts.Window);
}

void SaveMainFormState(platform::TMyRegFile& store, const TMainFormParts& parts) {
  store.WriteString(kFormName, kLayout, parts.Window.saveState().toBase64().toStdString());
  WriteColumnWidths(store, kFormName, parts.List.objectName().toStdString(), parts.List.ColumnWidths());
  WriteShutdownSwitch(store, parts.ShutDown.isChecked());
  WriteToolbarTextMode(store, ToolbarTextMode(parts.Toolbar));
  SavePlacement(store, parts.Window);
}
