/*
 * Lists the widgets of a shown window whose text does not fit. Each visible label with text,
 * button with text and tree view column is checked, and reported by object name (class name when
 * unnamed) with the size it has and the size it needs. Wrapped labels are compared by height for
 * their current width. Other labels and buttons are compared by width against sizeHint. A tree
 * column is compared by section size against the larger of its content hint and, when the header
 * shows, the header's hint.
 */
#include "ui/translation/ClippedTexts.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <algorithm>

namespace {

QString Name(const QWidget& widget) {
  return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
}

// E.g. a button 60 wide needing 72 gives "btnOK (60 of 72)"; a column adds ".column2" after the
// name.
QString Clipped(const QWidget& widget, const QString& what, int has, int needs) {
  return Name(widget) + what + QStringLiteral(" (%1 of %2)").arg(has).arg(needs);
}

}  // namespace

QStringList ClippedTexts(const QWidget& window) {
  QStringList clipped;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    // Only widgets currently visible count.
    if (!widget->isVisible()) continue;
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label != nullptr && !label->text().isEmpty()) {
      if (label->wordWrap()) {
        if (widget->height() < label->heightForWidth(widget->width())) {
          clipped << Clipped(*widget, QString(), widget->height(), label->heightForWidth(widget->width()));
        }
      } else if (widget->width() < widget->sizeHint().width()) {
        clipped << Clipped(*widget, QString(), widget->width(), widget->sizeHint().width());
      }
    }
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (button != nullptr && !button->text().isEmpty() && widget->width() < widget->sizeHint().width()) {
      clipped << Clipped(*widget, QString(), widget->width(), widget->sizeHint().width());
    }
    if (const auto* tree = qobject_cast<const QTreeView*>(widget)) {
      // QTreeView declares sizeHintForColumn protected; calling it through the QAbstractItemView
      // reference uses the public declaration and still reaches the tree's override.
      const QAbstractItemView& view = *tree;
      const QHeaderView& header = *tree->header();
      for (int column = 0; column < header.count(); ++column) {
        if (header.isSectionHidden(column)) continue;
        // A hidden header needs no room, so only the content's hint counts then.
        const int needs = std::max(view.sizeHintForColumn(column), header.isHidden() ? 0 : header.sectionSizeHint(column));
        if (header.sectionSize(column) < needs) {
          clipped << Clipped(*widget, QStringLiteral(".column%1").arg(column), header.sectionSize(column), needs);
        }
      }
    }
  }
  return clipped;
}
