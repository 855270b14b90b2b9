/*
 * Builds the about dialog at a fixed size: a painted banner holding the program icon, the maker's
 * name and the product name in outlined effect labels, then a version line, a web address and an
 * OK button. The constructor lays out every child and only then calls Loaded(). ChangeLanguage
 * rebuilds the version line from the translated pattern and the kept version value, and picks the
 * address for the current language area. The address label carries no link markup: an event filter
 * on it underlines and colours it on hover and opens it in the browser on release.
 */
#include "ui/dialogs/AboutForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "runs/FormatText.h"
#include "ui/dialogs/EffectLabel.h"
#include "ui/translation/TranslateTexts.h"
#include "ui/translation/Translation.h"
#include "ui/translation/WidgetWalk.h"

namespace {

// The dialog is fixed at this client size, and the banner takes 104 of its 174 pixels; the labels
// on the banner are placed at absolute positions that rely on these figures.
constexpr int kClientWidth = 318;
constexpr int kClientHeight = 174;
constexpr int kBannerHeight = 104;

// Sized in pixels rather than points, so the lettering keeps its place in the fixed banner
// whatever the screen's dots per inch.
QFont ArialFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setItalic(true);
  return font;
}

// The dark band behind the name, so that the white and silver lettering reads.
class TBanner : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The gradient runs from the top edge to the current height, and the whole widget is filled on
  // every paint.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x2a, 0x5c, 0x9c));
    gradient.setColorAt(1, QColor(0x12, 0x2f, 0x55));
    painter.fillRect(rect(), gradient);
  }
};

}  // namespace

// With Qt::CustomizeWindowHint only the listed hints apply, so the title bar gets a title, a
// system menu and a close button but no minimize or maximize button.
TAboutForm::TAboutForm(QWidget* parent, const QString& version)
    : tBaseTranslatedForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      version_(version),
      versionPattern_(QStringLiteral("Версия %s")),
      versionLabel_(new QLabel(this)),
      link_(new QLabel(this)) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("За програмата"));
  setFixedSize(kClientWidth, kClientHeight);

  auto* banner = new TBanner(this);
  banner->setFixedHeight(kBannerHeight);
  auto* icon = new QLabel(banner);
  icon->setObjectName(QStringLiteral("Icon"));
  icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
  icon->setGeometry(8, 8, 48, 48);

  auto* maker = new TEffectLabel(QStringLiteral("Corvalen"), ArialFont(27, false), QBrush(Qt::white),
                                 Qt::AlignRight, banner);
  // Right-aligned in a 186-pixel box ending 4 pixels from the dialog's right edge: 318 − 190 + 186
  // = 314.
  maker->setGeometry(kClientWidth - 190, 4, 186, 34);

  QLinearGradient silver(0, 0, 0, 46);
  silver.setColorAt(0, Qt::white);
  silver.setColorAt(1, QColor(0xc0, 0xc0, 0xc0));
  // The leading space adds room before the first letter; the silver gradient is in the label's own
  // coordinates and spans 46 of its 48 pixels of height.
  auto* productName = new TEffectLabel(QLatin1Char(' ') + QApplication::applicationDisplayName(),
                                       ArialFont(40, true), QBrush(silver), Qt::AlignLeft, banner);
  productName->setObjectName(QStringLiteral("ProductName"));
  // Width 318 − 48 = 270, so the name runs from x 40 to x 310 of the banner.
  productName->setGeometry(40, 52, kClientWidth - 48, 48);

  versionLabel_->setObjectName(QStringLiteral("Version"));
  versionLabel_->setTextFormat(Qt::PlainText);
  versionLabel_->setVisible(!version.isEmpty());
  // Its text is built by ChangeLanguage from versionPattern_ and version_, so it is excluded from
  // the form's translation.
  ExcludeFromTranslation(*versionLabel_);

  link_->setObjectName(QStringLiteral("lblLink"));
  link_->setTextFormat(Qt::PlainText);
  // Plain text shows the address as typed; clicks are handled by the event filter, not by a
  // rich-text link.
  link_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  link_->setCursor(Qt::PointingHandCursor);
  // Routes the label's enter, leave and mouse-release events through eventFilter below.
  link_->installEventFilter(this);
  // The address comes from MakerAddress for the language's area, not from the translation.
  ExcludeFromTranslation(*link_);

  auto* info = new QHBoxLayout;
  info->setContentsMargins(10, 4, 10, 0);
  info->addWidget(versionLabel_);
  info->addStretch();
  info->addWidget(link_);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("BtnAbout"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(10, 0, 10, 6);
  buttons->addStretch();
  buttons->addWidget(ok);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(banner);
  layout->addLayout(info);
  // The stretch takes the height left in the fixed-size dialog, keeping the line and the OK row at
  // the bottom.
  layout->addStretch();
  layout->addWidget(line);
  layout->addLayout(buttons);
  // Called last, once every named child exists.
  Loaded();
}

// The base translation runs first; then the version pattern is translated and filled with the kept
// version, so the value survives a language switch, and the address is chosen for the new area.
void TAboutForm::ChangeLanguage() {
  tBaseTranslatedForm::ChangeLanguage();
  TranslateFormattedLabel(*versionLabel_, versionPattern_);
  versionLabel_->setText(QString::fromStdString(FormatText(versionPattern_.toStdString(), {version_.toStdString()})));
  ShowAddressForArea(QString::fromStdString(CurrentArea()));
}

// NOLT2_VERSION must expand to a string literal for QStringLiteral to accept it.
QString TAboutForm::ProgramVersion() { return QStringLiteral(NOLT2_VERSION); }

QString TAboutForm::MakerAddress(const QString& area) {
  // Upper-casing makes "eu" and "Eu" match "EU"; an empty or unknown area falls through to the
  // last address.
  const QString upper = area.toUpper();
  if (upper == QLatin1String("NET")) return QStringLiteral("www.corvalen.net");
  if (upper == QLatin1String("EU")) return QStringLiteral("www.corvalen.eu");
  return QStringLiteral("www.corvalen.bg");
}

void TAboutForm::ShowAddressForArea(const QString& area) {
  link_->setText(MakerAddress(area));
  // The label's width follows the length of the new address, which differs between areas.
  link_->adjustSize();
}

// Only link_'s events are handled here; a release of any mouse button opens the address and is
// consumed, while enter and leave go on to QDialog::eventFilter.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == link_) {
    switch (event->type()) {
      case QEvent::Enter:
        lblLinkMouseEnter();
        break;
      case QEvent::Leave:
        lblLinkMouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        lblLinkClick();
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The label's font and palette are copied, changed and set back, so the rest of its font settings
// stay.
void TAboutForm::lblLinkMouseEnter() {
  QFont font = link_->font();
  font.setUnderline(true);
  link_->setFont(font);
  QPalette palette = link_->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  link_->setPalette(palette);
}

void TAboutForm::lblLinkMouseLeave() {
  QFont font = link_->font();
  font.setUnderline(false);
  link_->setFont(font);
  // The dialog's own palette replaces the label's, dropping the blue set on enter.
  link_->setPalette(palette());
}

// The maker's site is reached over TLS only.
void TAboutForm::lblLinkClick() { QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + link_->text())); }
