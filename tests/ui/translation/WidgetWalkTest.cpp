/*
 * Tests how TranslateForm, TranslateControl, TranslateListViewColumns and TranslateTable set texts
 * from the current language file, using keys built from window and control object names. TTestForm
 * builds a dialog with Bulgarian built-in texts and one control of each kind the walk knows. Each
 * test writes language files and makes a translation before walking the form. It then checks the
 * texts, the spacing, the current values, and which keys were stored for texts the file lacked.
 * Without a translation the walk changes nothing.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "support/TestApplication.h"
#include "ui/translation/LanguageFolder.h"
#include "ui/translation/TranslateTexts.h"
#include "ui/translation/WidgetWalk.h"

namespace {

template <class T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

// A window with one control of every kind the walk knows, named as a
// settings dialog would name them.
struct TTestForm {
  // Every control has form, a page or the child dialog as its Qt parent, so all are deleted with
  // form; the raw pointers own nothing.
  explicit TTestForm(const char* name = "Form2") {
    form.setObjectName(QString::fromLatin1(name));
    form.setWindowTitle(QStringLiteral("Настройки"));
    auto* layout = new QVBoxLayout(&form);
    label = Named(new QLabel(QStringLiteral("Папка:"), &form), "Label1");
    // Label8 and Label9 hold numbers, which the walk leaves as they are even when the file has a
    // key.
    number = Named(new QLabel(QStringLiteral("123"), &form), "Label8");
    decimal = Named(new QLabel(QStringLiteral("1.5"), &form), "Label9");
    group = Named(new QGroupBox(QStringLiteral(" Настройки на архива "), &form), "GroupBox4");
    radios = Named(new QGroupBox(QStringLiteral(" Архиватор "), &form), "rgArchivator");
    auto* radioLayout = new QVBoxLayout(radios);
    radioLayout->addWidget(new QRadioButton(QStringLiteral("ZIP"), radios));
    radioLayout->addWidget(new QRadioButton(QStringLiteral("Само копие"), radios));
    combo = Named(new QComboBox(&form), "ComboBox1");
    combo->addItems({QStringLiteral("байта"), QStringLiteral("KB")});
    // Index 1 is selected to show that replacing item 0's text keeps the selection.
    combo->setCurrentIndex(1);
    // The edit's 30 is a value; its buddy label is keyed as LabeledEdit1.SubLabel.
    edit = Named(new QLineEdit(QStringLiteral("30"), &form), "LabeledEdit1");
    subLabel = Named(new QLabel(QStringLiteral("&Изчакване:"), &form), "SubLabel");
    subLabel->setBuddy(edit);
    tabs = Named(new QTabWidget(&form), "PageControl1");
    // Made without a parent; addTab reparents it into the tab widget, so it is still under form.
    page = Named(new QWidget, "TabSheet1");
    tabs->addTab(page, QStringLiteral("&Общи"));
    pageLabel = Named(new QLabel(QStringLiteral("На страницата"), page), "Label2");
    list = Named(new QTreeWidget(&form), "lvPeriods");
    list->setHeaderLabels({QStringLiteral("От"), QStringLiteral("До")});
    toolbar = Named(new QToolBar(&form), "ToolBar1");
    action = Named(new QAction(QStringLiteral("Добавя"), &form), "acAdd");
    action->setStatusTip(QStringLiteral("Добавя ред"));
    // The button shows acAdd through setDefaultAction, so translating the action also changes the
    // button.
    linked = Named(new QToolButton(&form), "SpeedButton1");
    linked->setDefaultAction(action);
    // An unnamed container: its Label3 still gets the key Form2.Label3 because the nameless level
    // adds nothing.
    auto* unnamed = new QWidget(&form);
    inUnnamed = Named(new QLabel(QStringLiteral("Вътре"), unnamed), "Label3");
    value = Named(new QLabel(QStringLiteral("12 MB"), &form), "lbValue");
    // Marked as excluded, so the file's key for lbValue must not be applied.
    ExcludeFromTranslation(*value);
    // Its title and name filter are keyed Title and Filter.
    dialog = Named(new QFileDialog(&form, QStringLiteral("Избор на файл")), "OpenDialog1");
    dialog->setNameFilter(QStringLiteral("Всички (*)"));
    // A child QDialog is a window of its own: the walk of Form2 stops there, and its Label1 would
    // key under Form4.
    childWindow = Named(new QDialog(&form), "Form4");
    childLabel = Named(new QLabel(QStringLiteral("Друг прозорец"), childWindow), "Label1");
    for (QWidget* control : std::initializer_list<QWidget*>{label, number, decimal, group, radios, combo, edit, subLabel,
                                                            tabs, list, toolbar, linked, unnamed, value}) {
      layout->addWidget(control);
    }
  }

  QDialog form;
  QLabel* label;
  QLabel* number;
  QLabel* decimal;
  QGroupBox* group;
  QGroupBox* radios;
  QComboBox* combo;
  QLineEdit* edit;
  QLabel* subLabel;
  QTabWidget* tabs;
  QWidget* page;
  QLabel* pageLabel;
  QTreeWidget* list;
  QToolBar* toolbar;
  QAction* action;
  QToolButton* linked;
  QLabel* inUnnamed;
  QLabel* value;
  QFileDialog* dialog;
  QDialog* childWindow;
  QLabel* childLabel;
};

QString Radio(const TTestForm& window, int index) {
  // The two radios in the order they were made: 0 is ZIP, 1 is Само копие.
  return window.radios->findChildren<QRadioButton*>()[index]->text();
}

QToolButton* Chevron(const QToolBar& toolbar) {
  // qt_toolbar_ext_button is Qt's name for a toolbar's overflow button; the walk gives it the
  // ChevronHint key.
  return toolbar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
}

class WidgetWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }

  TLanguageFolder languages;
};

}  // namespace

TEST_F(WidgetWalkTest, EveryKindOfControlIsTranslatedUnderTheKeyOfItsNames) {
  // Keys are Window.Control.Property. Items[n] and Column[n] count from 0, so
  // rgArchivator.Items[1] names the second radio.
  languages.Write("English.lng", {
      "LANGUAGE=ENG",
      "Form2.Caption=Settings",
      "Form2.Label1.Caption=Folder:",
      "Form2.Label1.Hint=Where the archives go",
      "Form2.GroupBox4.Caption=Archive settings",
      "Form2.rgArchivator.Caption=   Archiver  ",
      "Form2.rgArchivator.Items[1]=Copy only",
      "Form2.ComboBox1.Items[0]=bytes",
      "Form2.LabeledEdit1.SubLabel.Caption=&Waiting:",
      "Form2.PageControl1.Hint=Pages",
      "Form2.TabSheet1.Caption=&General",
      "Form2.Label2.Caption=On the page",
      "Form2.lvPeriods.Column[1].Caption=To",
      "Form2.ToolBar1.ChevronHint=More buttons",
      "Form2.acAdd.Caption=Add",
      "Form2.acAdd.Hint=Adds a row",
      "Form2.Label3.Caption=Inside",
      "Form2.lbValue.Caption=never",
      "Form2.OpenDialog1.Title=Pick a file",
      "Form2.OpenDialog1.Filter=Key files (*.key)|*.key;*.pem|All Files (*.*)|*.*",
      "Form4.Label1.Caption=not walked with Form2",
  });
  const auto translation = languages.Translation("ENG");
  TTestForm window;
  TranslateForm(window.form);

  EXPECT_EQ(window.form.windowTitle(), QStringLiteral("Settings"));
  EXPECT_EQ(window.label->text(), QStringLiteral("Folder:"));
  EXPECT_EQ(window.label->toolTip(), QStringLiteral("Where the archives go"));
  EXPECT_EQ(window.label->textFormat(), Qt::PlainText);
  // The built-in title had one space on each side, and the translation gets the same.
  EXPECT_EQ(window.group->title(), QStringLiteral(" Archive settings "));
  // The file's "   Archiver  " is trimmed and given the built-in single spaces, giving " Archiver
  // ".
  EXPECT_EQ(window.radios->title(), QStringLiteral(" Archiver "));
  // The file has no Items[0], so ZIP stays.
  EXPECT_EQ(Radio(window, 0), QStringLiteral("ZIP"));
  EXPECT_EQ(Radio(window, 1), QStringLiteral("Copy only"));
  EXPECT_EQ(window.combo->itemText(0), QStringLiteral("bytes"));
  // Replacing item texts keeps the selected index.
  EXPECT_EQ(window.combo->currentIndex(), 1);
  EXPECT_EQ(window.edit->text(), QStringLiteral("30"));
  EXPECT_EQ(window.subLabel->text(), QStringLiteral("&Waiting:"));
  EXPECT_EQ(window.tabs->toolTip(), QStringLiteral("Pages"));
  EXPECT_EQ(window.tabs->tabText(0), QStringLiteral("&General"));
  EXPECT_EQ(window.pageLabel->text(), QStringLiteral("On the page"));
  // Column 0 has no key and keeps От; only Column[1] changes.
  EXPECT_EQ(window.list->headerItem()->text(0), QStringLiteral("От"));
  EXPECT_EQ(window.list->headerItem()->text(1), QStringLiteral("To"));
  EXPECT_EQ(Chevron(*window.toolbar)->toolTip(), QStringLiteral("More buttons"));
  EXPECT_EQ(window.action->text(), QStringLiteral("Add"));
  EXPECT_EQ(window.action->statusTip(), QStringLiteral("Adds a row"));
  // The action's Hint key sets both its status tip and its tool tip.
  EXPECT_EQ(window.action->toolTip(), QStringLiteral("Adds a row"));
  EXPECT_EQ(window.linked->text(), QStringLiteral("Add"));
  EXPECT_EQ(window.inUnnamed->text(), QStringLiteral("Inside"));
  EXPECT_EQ(window.value->text(), QStringLiteral("12 MB"));
  EXPECT_EQ(window.dialog->windowTitle(), QStringLiteral("Pick a file"));
  // The file's pipe-separated description and pattern pairs become Qt filters: *.key;*.pem turns
  // into (*.key *.pem), and *.* into *.
  EXPECT_EQ(window.dialog->nameFilters(),
            (QStringList{QStringLiteral("Key files (*.key *.pem)"), QStringLiteral("All Files (*)")}));
  // Form4.Label1 exists in the file, but the walk of Form2 never reaches the child window.
  EXPECT_EQ(window.childLabel->text(), QStringLiteral("Друг прозорец"));
}

TEST_F(WidgetWalkTest, TheEdgeCasesOfCaptionsKeysAndTables) {
  languages.Write("English.lng", {
      "LANGUAGE=ENG",
      "form2.label1.caption=Two^Mlines",
      "Form2.GroupBox4.Caption=Archive",
      "Form2.Label8.Caption=never",
      "Form2.InfoText[1]=The periods overlap!",
  });
  const auto translation = languages.Translation("ENG");
  TTestForm window;
  TranslateForm(window.form);
  EXPECT_EQ(window.label->text(), QStringLiteral("Two\nlines"));
  EXPECT_EQ(window.group->title(), QStringLiteral(" Archive "));
  // Numbers are values: neither translated nor stored (Label9 has no key).
  EXPECT_EQ(window.number->text(), QStringLiteral("123"));
  EXPECT_EQ(window.decimal->text(), QStringLiteral("1.5"));

  // Table entries are keyed Window.Table[index], so row 1 takes Form2.InfoText[1].
  TMessageTable table({"Изтриване на реда?", "Има застъпване в периодите!"});
  TranslateTable(window.form, "InfoText", table);
  EXPECT_EQ(table[0], "Изтриване на реда?");
  EXPECT_EQ(table[1], "The periods overlap!");

  // Texts without a translation are kept and stored under their keys.
  const tLangStrings& strings = translation->Strings();
  EXPECT_EQ(strings.LookUp("Form2.TabSheet1.Caption"), "&Общи");
  EXPECT_EQ(strings.LookUp("Form2.InfoText[0]"), "Изтриване на реда?");
  EXPECT_EQ(strings.LookUp("Form2.acAdd.Hint"), "Добавя ред");
  EXPECT_EQ(strings.LookUp("Form2.Label9.Caption"), "");

  // A second instance of a window uses the keys of the first.
  TTestForm second("Form2_1");
  // Form2_1 drops its _1 suffix when keys are built, so Form2's keys apply.
  TranslateForm(second.form);
  EXPECT_EQ(second.label->text(), QStringLiteral("Two\nlines"));
}

TEST_F(WidgetWalkTest, AKeyMissingFromTheNewLanguageKeepsTheTextOfThePreviousOne) {
  languages.Write("English.lng", {"LANGUAGE=ENG", "Form2.Label1.Caption=Folder:", "Form2.Label2.Caption=On the page",
                                  "Form2.Caption=Settings", "Form2.InfoText[0]=Delete the row?",
                                  "Form5.Label2.Caption=On the page"});
  languages.Write("Bulgarian.lng", {"LANGUAGE=BLG", "Form2.Label1.Caption=Папка:", "Form2.Caption=Настройки"});
  const auto translation = languages.Translation("ENG");
  TTestForm window;
  TranslateForm(window.form);
  TMessageTable table({"Изтриване на реда?"});
  TranslateTable(window.form, "InfoText", table);

  // Label1 takes the Bulgarian value; Label2 has no BLG key, so it keeps the English text it got
  // and does not go back to the built-in one.
  translation->SetLanguage("BLG");
  TranslateForm(window.form);
  // The table row also keeps its English text, since Bulgarian.lng has no Form2.InfoText[0].
  TranslateTable(window.form, "InfoText", table);
  EXPECT_EQ(window.label->text(), QStringLiteral("Папка:"));
  EXPECT_EQ(window.pageLabel->text(), QStringLiteral("On the page"));
  EXPECT_EQ(table[0], "Delete the row?");

  // A window made after the switch starts from its built-in texts: the new
  // file replaced the dictionary.
  TTestForm later("Form5");
  TranslateForm(later.form);
  EXPECT_EQ(later.pageLabel->text(), QStringLiteral("На страницата"));
}

TEST_F(WidgetWalkTest, OneControlOrTheColumnsOfAListAreTranslatedAlone) {
  languages.Write("English.lng", {"LANGUAGE=ENG", "Form2.Label1.Caption=Folder:", "Form2.Label2.Caption=On the page",
                                  "Form2.lvPeriods.Column[0].Caption=File"});
  const auto translation = languages.Translation("ENG");
  TTestForm window;
  // Only the given control is translated; Label2 on the page keeps its built-in text.
  TranslateControl(*window.label);
  EXPECT_EQ(window.label->text(), QStringLiteral("Folder:"));
  EXPECT_EQ(window.pageLabel->text(), QStringLiteral("На страницата"));
  // A list that shows something else gets new columns.
  window.list->setHeaderLabels({QStringLiteral("Файл"), QStringLiteral("Размер")});
  // Columns are matched by index, so Column[0] applies to whatever column 0 now shows.
  TranslateListViewColumns(*window.list);
  EXPECT_EQ(window.list->headerItem()->text(0), QStringLiteral("File"));
  EXPECT_EQ(window.list->headerItem()->text(1), QStringLiteral("Размер"));
}

// No translation object exists here, so every walk and lookup below leaves the texts as they are.
TEST_F(WidgetWalkTest, WithoutATranslationSystemNothingChanges) {
  TTestForm window;
  TranslateForm(window.form);
  TMessageTable table({"Изтриване на реда?"});
  TranslateTable(window.form, "InfoText", table);
  std::string variable = "Ред";
  TranslateVariable(nullptr, "Row", variable);
  EXPECT_EQ(window.label->text(), QStringLiteral("Папка:"));
  EXPECT_EQ(window.action->text(), QStringLiteral("Добавя"));
  EXPECT_EQ(table[0], "Изтриване на реда?");
  EXPECT_EQ(variable, "Ред");
}
