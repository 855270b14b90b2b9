/*
 * Creates the toolbar from the shared command actions in a fixed order, with null entries as
 * separators, and adds a right-click menu of the three text-mode actions. The text mode is kept as
 * a dynamic property of the toolbar. SetToolbarTextMode only stores it, and ApplyToolbarTextMode
 * reads it and restyles every button, so callers set the mode and then apply it. A new toolbar is
 * given the "some" mode, but its buttons keep Qt's default style until the mode is applied.
 */
#include "app/MainToolbar.h"

#include <QMenu>
#include <QToolButton>

#include "config/WindowState.h"

namespace {

constexpr char kTag[] = "Tag";
constexpr int kImageSize = 16;

void StyleButton(QToolBar& toolbar, QAction* item, Qt::ToolButtonStyle style) {
  // An action without a tool button does not change.
  if (auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(item))) button->setToolButtonStyle(style);
}

}  // namespace

QToolBar* CreateMainToolbar(QWidget* window, const TMainCommands& commands) {
  auto* toolbar = new QToolBar(QStringLiteral("Nolt2"), window);
  toolbar->setObjectName(QStringLiteral("Toolbar1"));
  toolbar->setIconSize(QSize(kImageSize, kImageSize));
  const QList<QAction*> items = {commands.acRun,     commands.acPause,    commands.acStop,     nullptr,
                                 commands.acOpen,    commands.acComment,  commands.acOpenLog,  commands.acDelete,
                                 nullptr,            commands.acInfo,     commands.acShutDown, commands.acConfig,
                                 nullptr,            commands.acWebUpdate, commands.acAbout,   nullptr,
                                 commands.acExit};
  for (QAction* item : items) {
    if (item == nullptr) {
      toolbar->addSeparator();
    } else {
      toolbar->addAction(item);
    }
  }
  if (auto* chevron = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
    chevron->setToolTip(QStringLiteral("Още бутони"));
  }

  auto* menu = new QMenu(toolbar);
  menu->addActions({commands.acToolbarTextAll, commands.acToolbarTextSel, commands.acToolbarTextNone});
  toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(toolbar, &QToolBar::customContextMenuRequested, menu,
                   [toolbar, menu](const QPoint& position) { menu->popup(toolbar->mapToGlobal(position)); });
  SetToolbarTextMode(*toolbar, kToolbarTextSome);
  return toolbar;
}

int ToolbarTextMode(const QToolBar& toolbar) { return toolbar.property(kTag).toInt(); }

void SetToolbarTextMode(QToolBar& toolbar, int mode) { toolbar.setProperty(kTag, mode); }

void ApplyToolbarTextMode(QToolBar& toolbar) {
  const int mode = ToolbarTextMode(toolbar);
  // A tag that was never set reads as 0, which is the "all" mode.
  if (mode != kToolbarTextAll && mode != kToolbarTextSome && mode != kToolbarTextNone) return;
  for (QAction* item : toolbar.actions()) {
    if (item->isSeparator()) continue;
    const std::string caption = item->text().toStdString();
    if (mode == kToolbarTextAll) {
      // The "all" mode wraps each caption, and the other modes unwrap it. Switching from "all"
      // back to "some" therefore gives one-line captions again, since the caption is read fresh
      // from text() each time.
      item->setIconText(QString::fromStdString(WrapToolbarCaption(caption)));
      StyleButton(toolbar, item, Qt::ToolButtonTextUnderIcon);
    } else {
      item->setIconText(QString::fromStdString(UnwrapToolbarCaption(caption)));
      const bool beside = mode == kToolbarTextSome && ShowsCaptionBesideImage(*item);
      StyleButton(toolbar, item, beside ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
  }
}
