/*
 * Checks the about dialog: its version line, its texts in each language, the link whose address
 * follows a language area, the link's look under the mouse, and how OK closes the dialog. Each
 * test builds its own form after SetUp has made sure the shared application exists. The link test
 * sends https through a recorder, so a click opens nothing and its address can be checked.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "support/TestApplication.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/translation/Translation.h"

namespace {

// Registered as the https handler; QDesktopServices calls the slot by the name "Open", so it must
// stay a slot and keep that name.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened << url; }
};

class AboutFormTest : public ::testing::Test {
 protected:
  // No widget may be made before the application object; this call creates it on first use.
  void SetUp() override { TestApplication(); }
};

}  // namespace

TEST_F(AboutFormTest, ShowsTheVersionOnlyWhenThereIsOne) {
  TAboutForm withVersion(nullptr, QStringLiteral("2.0.0"));
  EXPECT_EQ(withVersion.Version()->text(), QStringLiteral("Версия 2.0.0"));
  EXPECT_FALSE(withVersion.Version()->isHidden());
  EXPECT_EQ(withVersion.size(), QSize(318, 174));
  EXPECT_EQ(withVersion.windowTitle(), QStringLiteral("За програмата"));

  // A null version string hides the line instead of showing the prefix alone.
  const TAboutForm withoutVersion(nullptr, QString());
  EXPECT_TRUE(withoutVersion.Version()->isHidden());

  EXPECT_FALSE(TAboutForm::ProgramVersion().isEmpty());
}

TEST_F(AboutFormTest, ASwitchOfLanguageKeepsTheVersionInTheNewWordingAndTheLinkFollowsTheArea) {
  // The language is switched while the form exists: the title, the version line and the link of
  // that same form must change, not only those of forms made later.
  tTranslation translation({SHIPPED_LANGUAGE_FOLDER});
  translation.SetLanguage("BLG");
  TAboutForm form(nullptr, QStringLiteral("2.0.0"));
  EXPECT_EQ(form.Version()->text(), QStringLiteral("Версия 2.0.0"));
  EXPECT_EQ(form.lblLink()->text(), QStringLiteral("www.corvalen.bg"));
  translation.SetLanguage("ENG");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("About Nolt 2"));
  EXPECT_EQ(form.Version()->text(), QStringLiteral("Version 2.0.0"));
  EXPECT_EQ(form.lblLink()->text(), QStringLiteral("www.corvalen.net"));
}

TEST_F(AboutFormTest, LinkFollowsTheLanguageAreaAndOpensOverHttps) {
  const struct {
    const char* area;
    const char* address;
  } cases[] = {{"bg", "www.corvalen.bg"}, {"", "www.corvalen.bg"}, {"net", "www.corvalen.net"},
               {"NET", "www.corvalen.net"}, {"Eu", "www.corvalen.eu"}, {"com", "www.corvalen.bg"}};
  // Areas compare case-insensitively ("NET", "Eu"); an empty or unknown area ("", "com") gives the
  // same address as "bg".
  for (const auto& c : cases) EXPECT_EQ(TAboutForm::MakerAddress(c.area), c.address) << c.area;

  UrlRecorder recorder;
  // The handler is set only around the click, so the single recorded URL shows both the https
  // scheme and the address of the area chosen.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
  TAboutForm form;
  form.ShowAddressForArea(QStringLiteral("EU"));
  EXPECT_EQ(form.lblLink()->text(), QStringLiteral("www.corvalen.eu"));
  form.show();
  QTest::mouseClick(form.lblLink(), Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(recorder.opened.size(), 1);
  EXPECT_EQ(recorder.opened.front(), QUrl(QStringLiteral("https://www.corvalen.eu")));
}

TEST_F(AboutFormTest, LinkIsUnderlinedAndBlueOnlyUnderTheMouse) {
  TAboutForm form;
  QLabel* link = form.lblLink();
  const QColor normal = link->palette().color(QPalette::WindowText);
  // Enter and Leave are sent straight to the label, so the result does not depend on where the
  // real pointer is.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(link, &enter);
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  EXPECT_FALSE(link->font().underline());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), normal);
}

TEST_F(AboutFormTest, OkClosesWithOk) {
  TAboutForm form;
  // exec() blocks in its own event loop, so the click is queued with a zero timer and runs once
  // that loop has started.
  QTimer::singleShot(0, &form, [&form] { form.findChild<QPushButton*>(QStringLiteral("BtnAbout"))->click(); });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
}

#include "AboutFormTest.moc"
