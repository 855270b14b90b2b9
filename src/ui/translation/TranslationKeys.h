#pragma once

#include <string>
#include <string_view>

class QObject;
class QWidget;

// Translation keys are made of object names: the window's name, ".", the
// control's name, as "MainForm.acRun"; a trailing "_" and integer is cut from
// each name, so that a second instance "Form2_1" uses the keys of "Form2".
namespace i18n {

// A window of its own; menus, dock panels and toolbars belong to the window
// they were made for, also while they float.
bool IsForm(const QWidget& widget);
// The window an object belongs to, or none.
const QWidget* OwnerForm(const QObject& object);

// Whether the object has a name that keys can be made of: not empty and not
// one of Qt's internal names.
bool HasKeyName(const QObject& object);
std::string KeyName(const QObject& object);
// "Owner.Name", or "Name" when the owner is none or has no name.
std::string ComponentKey(const QWidget* owner, std::string_view name);
// A window's key is its name. A control's is its window's and its own name;
// the caption label of a labelled text box (a label named "SubLabel" whose
// buddy is the box) has the box's key before its own name.
std::string ControlKey(const QWidget& control);

}  // namespace i18n
