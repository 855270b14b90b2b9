#pragma once

#include "ui/translation/BaseTranslatedForm.h"

class QLabel;

// "За програмата": the product's name, icon, version and the maker's web address.
class TAboutForm : public tBaseTranslatedForm {
  Q_OBJECT

 public:
  // An empty version leaves the version line hidden.
  explicit TAboutForm(QWidget* parent = nullptr, const QString& version = ProgramVersion());

  // The version compiled into the program.
  static QString ProgramVersion();
  // The maker's address for a language's "Area" value: "NET" and "EU" have
  // their own, any other the first.
  static QString MakerAddress(const QString& area);
  void ShowAddressForArea(const QString& area);

  QLabel* Version() const { return versionLabel_; }
  QLabel* lblLink() const { return link_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The version line keeps its value in the new wording; the link follows
  // the language's area.
  void ChangeLanguage() override;

 private:
  void lblLinkMouseEnter();
  void lblLinkMouseLeave();
  void lblLinkClick();

  QString version_;
  QString versionPattern_;
  QLabel* versionLabel_;
  QLabel* link_;
};
