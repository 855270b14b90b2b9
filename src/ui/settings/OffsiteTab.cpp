/*
 * Builds the second-copy tab. Three radio buttons with the ids kOff, kFolder and kRemote choose
 * which text box is used. Fill maps a stored destination back to one of these kinds, and Take
 * checks the chosen text with offsite::ParseDestination before it writes that text and the kept
 * count into the choice. The test button runs offsite::TestDestination on a std::jthread and
 * queues its words back to the widget. testNumber_ and StopTest make sure only the latest test
 * that was not stopped reaches the label, and a kind change, a new test or destruction first stops
 * the test still running.
 */
#include "ui/settings/OffsiteTab.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "offsite/OffsiteCopy.h"
#include "offsite/OffsiteDestination.h"
#include "runs/FormatText.h"
#include "runs/OffsiteText.h"

namespace {

// A count the spin box's own range cannot hold is cut to it.
constexpr int kMostCopiesKept = 9999;

QRadioButton* KindButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QRadioButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

TOffsiteTab::TOffsiteTab(const TSettingsTexts& texts, QWidget* parent) : QWidget(parent), texts_(texts) {
  setObjectName(QStringLiteral("TabSheet5"));
  kinds_ = new QButtonGroup(this);
  auto* off = KindButton(this, "rbOffsiteOff", QStringLiteral("&Без второ копие"));
  auto* folder = KindButton(this, "rbOffsiteFolder", QStringLiteral("В &папка (друг диск, споделена папка):"));
  auto* remote = KindButton(this, "rbOffsiteRemote", QStringLiteral("В &място на rclone (име:кофа/папка; само то иска програмата rclone):"));
  kinds_->addButton(off, kOff);
  kinds_->addButton(folder, kFolder);
  kinds_->addButton(remote, kRemote);
  eOffsiteFolder = new QLineEdit(this);
  eOffsiteFolder->setObjectName(QStringLiteral("eOffsiteFolder"));
  eOffsiteFolder->setPlaceholderText(QStringLiteral("/media/backup/nolt2"));
  eOffsiteRemote = new QLineEdit(this);
  eOffsiteRemote->setObjectName(QStringLiteral("eOffsiteRemote"));
  eOffsiteRemote->setPlaceholderText(QStringLiteral("s3:company-backups/nolt2"));
  seOffsiteKept = new QSpinBox(this);
  seOffsiteKept->setObjectName(QStringLiteral("seOffsiteKept"));
  seOffsiteKept->setRange(0, kMostCopiesKept);
  // 0 keeps as many as the archive folder holds.
  seOffsiteKept->setSpecialValueText(QStringLiteral("колкото в папката с архивите"));
  auto* keptLabel = new QLabel(QStringLiteral("&Брой копия, пазени там:"), this);
  keptLabel->setObjectName(QStringLiteral("lOffsiteKept"));
  keptLabel->setBuddy(seOffsiteKept);
  keptLabel->setTextFormat(Qt::PlainText);
  btnOffsiteTest = new QPushButton(QStringLiteral("&Проверка"), this);
  btnOffsiteTest->setObjectName(QStringLiteral("btnOffsiteTest"));
  lOffsiteResult = new QLabel(this);
  lOffsiteResult->setObjectName(QStringLiteral("lOffsiteResult"));
  lOffsiteResult->setWordWrap(true);
  // rclone's own words may hold anything.
  lOffsiteResult->setTextFormat(Qt::PlainText);
  lOffsiteResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(off);
  layout->addWidget(folder);
  layout->addWidget(eOffsiteFolder);
  layout->addWidget(remote);
  layout->addWidget(eOffsiteRemote);
  auto* kept = new QFormLayout;
  kept->addRow(keptLabel, seOffsiteKept);
  layout->addLayout(kept);
  layout->addWidget(btnOffsiteTest, 0, Qt::AlignLeft);
  layout->addWidget(lOffsiteResult);
  layout->addStretch(1);

  // idClicked is emitted only on clicks, not on setChecked, so Fill calls KindChanged itself.
  connect(kinds_, &QButtonGroup::idClicked, this, [this] { KindChanged(); });
  connect(btnOffsiteTest, &QPushButton::clicked, this, &TOffsiteTab::btnOffsiteTestClick);
}

void TOffsiteTab::Fill(const ArchiverSettings& settings) {
  const auto destination = offsite::ParseDestination(settings.OffsiteDestination);
  // A text that parses as a folder, or that starts with '/' whatever the parse says, is shown as a
  // folder; any other non-empty text goes to the remote box, e.g. an unparsable "/mnt/x" becomes
  // kFolder.
  const Kind kind = settings.OffsiteDestination.empty()  ? kOff
                    : destination && destination->IsFolder ? kFolder
                    : settings.OffsiteDestination.front() == '/' ? kFolder
                                                                 : kRemote;
  kinds_->button(kind)->setChecked(true);
  (kind == kFolder ? eOffsiteFolder : eOffsiteRemote)->setText(QString::fromStdString(settings.OffsiteDestination));
  // Counts above the spin box's top are cut, e.g. 20000 is shown as 9999; setValue clamps anything
  // below 0 to the range.
  seOffsiteKept->setValue(std::min(settings.OffsiteKeptCount, kMostCopiesKept));
  KindChanged();
}

// The test thread is joined before the widgets are destroyed, because its queued callback targets
// this object.
TOffsiteTab::~TOffsiteTab() { StopTest(); }

void TOffsiteTab::KindChanged() {
  // A kind change gives up the running test, since its result would describe the other box's
  // place.
  StopTest();
  const int kind = kinds_->checkedId();
  eOffsiteFolder->setEnabled(kind == kFolder);
  eOffsiteRemote->setEnabled(kind == kRemote);
  seOffsiteKept->setEnabled(kind != kOff);
  btnOffsiteTest->setEnabled(kind != kOff);
  lOffsiteResult->clear();
}

QLineEdit* TOffsiteTab::ChosenBox() const {
  return kinds_->checkedId() == kFolder ? eOffsiteFolder : eOffsiteRemote;
}

std::string TOffsiteTab::Setting() const {
  if (kinds_->checkedId() == kOff) return {};
  // Spaces at either end are trimmed, so "  /mnt/x " is stored as "/mnt/x".
  return ChosenBox()->text().trimmed().toStdString();
}

std::optional<TBoxProblem> TOffsiteTab::Take(TSettingsChoice& choice) const {
  const std::string setting = Setting();
  const auto destination = offsite::ParseDestination(setting);
  const bool wantsFolder = kinds_->checkedId() == kFolder;
  // When the kind is off, Setting is empty and nothing is checked. Otherwise the text must parse,
  // and its folder-or-remote kind must match the checked button; e.g. a remote text typed under
  // Folder is refused, and the problem names the box.
  if (!setting.empty() || kinds_->checkedId() != kOff) {
    if (!destination || destination->IsFolder != wantsFolder) {
      return TBoxProblem{ChosenBox(), FormatText(texts_.OffsiteText[otBadDestination], {setting})};
    }
  }
  choice.Settings.OffsiteDestination = setting;
  // The kept count is stored even when the kind is off.
  choice.Settings.OffsiteKeptCount = seOffsiteKept->value();
  return std::nullopt;
}

void TOffsiteTab::btnOffsiteTestClick() {
  StopTest();
  const std::string setting = Setting();
  // Each test takes a new number, and TestFinished ignores any result whose number is not the
  // latest.
  const int number = ++testNumber_;
  lOffsiteResult->setText(QString::fromStdString(FormatText(texts_.OffsiteText[otTesting], {setting})));
  // The busy cursor stays until the result is shown or the test is stopped.
  setCursor(Qt::BusyCursor);
  // The thread has copies of all it reads; the tab waits for it before it goes.
  test_ = std::jthread([this, setting, texts = texts_.OffsiteText, number](std::stop_token stop) {
    // The stop token is handed over as a polling callback, so request_stop in StopTest can cut the
    // test short.
    const auto failure = offsite::TestDestination(setting, texts, [&stop] { return stop.stop_requested(); });
    // A stopped test posts nothing.
    if (stop.stop_requested()) return;
    const std::string words =
        failure ? FormatText(texts[otFailed], {setting, *failure}) : FormatText(texts[otReachable], {setting});
    // With this as the context object, the call is queued to the thread this widget lives in, so
    // TestFinished touches the label there.
    QMetaObject::invokeMethod(this, [this, number, words] { TestFinished(number, words); }, Qt::QueuedConnection);
  });
}

void TOffsiteTab::TestFinished(int number, const std::string& words) {
  // A result posted just before its test was stopped or replaced is dropped, e.g. number 3
  // arriving when testNumber_ is already 4.
  if (number != testNumber_) return;
  unsetCursor();
  lOffsiteResult->setText(QString::fromStdString(words));
}

void TOffsiteTab::StopTest() {
  // There is nothing to do when no test has run or the last one was already joined.
  if (!test_.joinable()) return;
  test_.request_stop();
  // join blocks the caller until the thread ends; the stop callback is what keeps this wait short.
  test_.join();
  // A result already on its way is not shown.
  ++testNumber_;
  unsetCursor();
}
