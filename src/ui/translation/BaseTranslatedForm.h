#pragma once

#include <QDialog>

// A window that translates itself: when it has been built (the derived
// constructor ends with Loaded) and again whenever the language changes.
class tBaseTranslatedForm : public QDialog {
  Q_OBJECT

 public:
  explicit tBaseTranslatedForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

 protected:
  // The window's controls exist: translate it.
  void Loaded();
  // Translates this window; a window that fills texts from patterns or
  // tables extends it.
  virtual void ChangeLanguage();

 private:
  void ChangeLanguageMsg();
};
