/*
 * Builds dictionary keys from object names by finding the window each widget belongs to and
 * joining the names with dots. WidgetWalk and TranslateTexts add suffixes such as ".Caption" to
 * these keys.
 */
#include "ui/translation/TranslationKeys.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

#include "platform/NormaliseName.h"

namespace i18n {
namespace {

constexpr char kLabelledBoxCaption[] = "SubLabel";

}  // namespace

bool IsForm(const QWidget& widget) {
  // isWindow is also true for popup menus and for floating docks and toolbars; the casts keep
  // those from counting as forms.
  return widget.isWindow() && qobject_cast<const QMenu*>(&widget) == nullptr &&
         qobject_cast<const QDockWidget*>(&widget) == nullptr && qobject_cast<const QToolBar*>(&widget) == nullptr;
}

const QWidget* OwnerForm(const QObject& object) {
  // The search starts at the parent, so a window's owner is the form above it, not the window
  // itself.
  for (const QObject* ancestor = object.parent(); ancestor != nullptr; ancestor = ancestor->parent()) {
    const auto* widget = qobject_cast<const QWidget*>(ancestor);
    if (widget != nullptr && IsForm(*widget)) return widget;
  }
  return nullptr;
}

bool HasKeyName(const QObject& object) {
  const QString name = object.objectName();
  // Objects named with "qt_" or "_q_" are skipped.
  return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !name.startsWith(QLatin1String("_q_"));
}

std::string KeyName(const QObject& object) { return platform::NormaliseName(object.objectName().toStdString()); }

std::string ComponentKey(const QWidget* owner, std::string_view name) {
  const std::string ownerName = owner != nullptr ? KeyName(*owner) : std::string();
  return ownerName.empty() ? std::string(name) : ownerName + "." + std::string(name);
}

std::string ControlKey(const QWidget& control) {
  if (IsForm(control)) return KeyName(control);
  const auto* label = qobject_cast<const QLabel*>(&control);
  if (label != nullptr && label->objectName() == QLatin1String(kLabelledBoxCaption) && label->buddy() != nullptr) {
    // For a box "edName" in "MainForm", the label's key is "MainForm.edName.SubLabel"; the buddy's
    // key is found by the same rules.
    return ControlKey(*label->buddy()) + "." + KeyName(control);
  }
  return ComponentKey(OwnerForm(control), KeyName(control));
}

}  // namespace i18n
