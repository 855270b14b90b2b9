/*
 * Builds the general tab, fills it from the dialog input and reads it back into a settings choice.
 * The tab covers the archive folder, archiver, compression level, start and shutdown options,
 * encryption, task priority, volume size and language. The Build functions create the member
 * widgets that the constructor lays out. FillLanguages has to run before Fill, or the language box
 * has nothing for Fill to select. Several handlers hang on signals that only user actions emit, so
 * Fill calls them itself to set the enabled states. Take stops at the first problem, leaving any
 * fields already written in the choice.
 */
#include "ui/settings/GeneralTab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/FileFacts.h"
#include "platform/IntegerText.h"
#include "platform/UserFolders.h"
#include "runs/FormatText.h"
#include "ui/settings/DialogControls.h"
#include "ui/settings/VolumeSize.h"
#include "ui/translation/ControlTexts.h"
#include "ui/translation/LanguageIcon.h"
#include "ui/translation/Translation.h"
#include "ui/translation/WidgetWalk.h"

using namespace dialogcontrols;

namespace {

// RefreshLevelLabels uses slider values 0 to 9 and 0 to 3 directly as indexes into CompressText
// and PriorityText, so those tables need at least 10 and 4 entries.
constexpr int kHighestLevel = 9;
constexpr int kHighestPriority = 3;
// The longest KB number a volume can have.
constexpr int kVolumeDigits = 7;

// A page step and tick interval of 1 make each click on the track move one level, with one tick
// per level.
QSlider* TrackBar(QWidget* parent, const char* name, int maximum) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QString::fromLatin1(name));
  slider->setRange(0, maximum);
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  return slider;
}

// A track bar between its end labels, its value's name below.
QGroupBox* LevelGroup(QWidget* parent, const char* name, const QString& title, QSlider* slider,
                      const QString& minimum, const char* minimumName, const QString& maximum,
                      const char* maximumName, QLabel* value) {
  auto* group = new QGroupBox(title, parent);
  group->setObjectName(QString::fromLatin1(name));
  // The slider and the value label are made before the group exists, so they are moved into it
  // here. The tab still reaches them through its members.
  slider->setParent(group);
  value->setParent(group);
  auto* layout = new QGridLayout(group);
  layout->addWidget(Label(group, minimumName, minimum), 0, 0);
  layout->addWidget(slider, 0, 1);
  layout->addWidget(Label(group, maximumName, maximum), 0, 2);
  layout->addWidget(value, 1, 0, 1, 3, Qt::AlignHCenter);
  // RefreshLevelLabels rebuilds this label's text from the slider value and the texts tables, so
  // it is kept out of translation.
  ExcludeFromTranslation(*value);
  return group;
}

}  // namespace

TGeneralTab::TGeneralTab(const TSettingsTexts& texts, TPickerDialogs& pickers, QWidget* parent)
    : QWidget(parent), texts_(texts), pickers_(pickers) {
  setObjectName(QStringLiteral("TabSheet1"));
  // From top to bottom: the archive folder, the archiver beside the compression level, three check
  // boxes, encryption, priority beside volumes, then language. The final stretch keeps all of them
  // at the top.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(BuildFolderRows());
  auto* upper = new QHBoxLayout;
  upper->addWidget(BuildArchiverGroup());
  upper->addWidget(BuildLevelGroup(), 1);
  layout->addLayout(upper);
  CheckBox1 = new QCheckBox(QStringLiteral("&Автоматично стартиране при влизане в системата"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox2 = new QCheckBox(QStringLiteral("&Изключване на компютъра след създаване на редовния архив"), this);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  cbTestArchive = new QCheckBox(QStringLiteral("&Тестване на архива след създаването му"), this);
  cbTestArchive->setObjectName(QStringLiteral("cbTestArchive"));
  layout->addWidget(CheckBox1);
  layout->addWidget(CheckBox2);
  layout->addWidget(cbTestArchive);
  layout->addWidget(BuildEncryptionGroup());
  auto* lower = new QHBoxLayout;
  lower->addWidget(BuildPriorityGroup(), 1);
  lower->addWidget(BuildVolumeGroup(), 1);
  layout->addLayout(lower);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  // The languages are listed by their own names.
  ExcludeFromTranslation(*ComboBox2);
  auto* language = new QHBoxLayout;
  language->addWidget(Label(this, "Label15", QStringLiteral("&Език:"), ComboBox2));
  language->addWidget(ComboBox2, 1);
  layout->addLayout(language);
  layout->addStretch(1);
}

QLayout* TGeneralTab::BuildFolderRows() {
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  auto* picker = ImageButton(this, "SpeedButton4", QStyle::SP_DirOpenIcon, QStringLiteral("Избира папка"));
  connect(picker, &QToolButton::clicked, this, &TGeneralTab::SpeedButton4Click);
  auto* rows = new QGridLayout;
  rows->addWidget(Label(this, "Label1", QStringLiteral("Папка &в която да се създават архивите:"), Edit2), 0, 0, 1, 2);
  rows->addWidget(Edit2, 1, 0);
  rows->addWidget(picker, 1, 1);
  return rows;
}

QGroupBox* TGeneralTab::BuildEncryptionGroup() {
  auto* group = new QGroupBox(QStringLiteral(" Шифроване "), this);
  group->setObjectName(QStringLiteral("GroupBoxEncryption"));
  cbEncrypt = new QCheckBox(QStringLiteral("&Шифроване на архивите (AES-256)"), group);
  cbEncrypt->setObjectName(QStringLiteral("cbEncrypt"));
  connect(cbEncrypt, &QCheckBox::clicked, this, &TGeneralTab::cbEncryptClick);
  // Both password boxes hide what is typed; the password file box shows its text.
  auto passwordBox = [group](const char* name) {
    auto* box = new QLineEdit(group);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    return box;
  };
  edtArchivePassword = passwordBox("edtArchivePassword");
  edtArchivePasswordAgain = passwordBox("edtArchivePasswordAgain");
  edtArchivePasswordFile = new QLineEdit(group);
  edtArchivePasswordFile->setObjectName(QStringLiteral("edtArchivePasswordFile"));
  auto* note = Label(group, "LabelEncryptionNote",
                     QStringLiteral("В ZIP архив имената на файловете остават видими; 7z шифрова и тях. Изберете 7z, "
                                    "ако имената трябва да са скрити."));
  note->setWordWrap(true);
  auto* rows = new QGridLayout(group);
  rows->addWidget(cbEncrypt, 0, 0, 1, 2);
  rows->addWidget(Label(group, "LabelArchivePassword", QStringLiteral("&Парола:"), edtArchivePassword), 1, 0);
  rows->addWidget(edtArchivePassword, 1, 1);
  rows->addWidget(Label(group, "LabelArchivePasswordAgain", QStringLiteral("Паролата &отново:"), edtArchivePasswordAgain),
                  2, 0);
  rows->addWidget(edtArchivePasswordAgain, 2, 1);
  rows->addWidget(Label(group, "LabelArchivePasswordFile",
                        QStringLiteral("Файл с паролата (където няма пръстен за ключове):"), edtArchivePasswordFile),
                  3, 0);
  rows->addWidget(edtArchivePasswordFile, 3, 1);
  rows->addWidget(note, 4, 0, 1, 2);
  return group;
}

// Enables the three password boxes only while encryption is ticked. Fill calls this itself because
// setChecked does not emit clicked.
void TGeneralTab::cbEncryptClick() {
  const bool on = cbEncrypt->isChecked();
  for (QLineEdit* box : {edtArchivePassword, edtArchivePasswordAgain, edtArchivePasswordFile}) box->setEnabled(on);
}

std::optional<TBoxProblem> TGeneralTab::TakeEncryption(TSettingsChoice& choice) const {
  // The encryption flag and the password file are written before the passwords are compared, so a
  // mismatch returns with them already set in the choice.
  choice.Settings.EncryptArchives = cbEncrypt->isChecked();
  choice.Settings.ArchivePasswordFile = std::string(platform::TrimBlanks(edtArchivePasswordFile->text().toStdString()));
  const QString typed = edtArchivePassword->text();
  // The two boxes are compared even when encryption is off, so two different texts block OK either
  // way.
  if (typed != edtArchivePasswordAgain->text()) {
    return TBoxProblem{edtArchivePasswordAgain, texts_.DialogText[dtPasswordsDiffer]};
  }
  // Empty boxes keep the password the keyring holds.
  if (choice.Settings.EncryptArchives && !typed.isEmpty()) choice.ArchivePassword = typed.toStdString();
  return std::nullopt;
}

QGroupBox* TGeneralTab::BuildArchiverGroup() {
  rgArchivator = new QGroupBox(QStringLiteral(" Архиватор "), this);
  rgArchivator->setObjectName(QStringLiteral("rgArchivator"));
  archiverItems_ = new QButtonGroup(rgArchivator);
  auto* layout = new QVBoxLayout(rgArchivator);
  // Each radio button's id in the group is its archiver type, so checkedId and button() map
  // straight to and from ArchiverType.
  for (const auto& [type, caption] : {std::pair{kArchiverZip, QStringLiteral("ZIP")},
                                      std::pair{kArchiverSevenZip, QStringLiteral("7-Zip / LZMA")}}) {
    auto* item = new QRadioButton(caption, rgArchivator);
    archiverItems_->addButton(item, type);
    layout->addWidget(item);
  }
  layout->addStretch(1);
  // idClicked fires only on user clicks, so Fill calls ArchiverClicked itself.
  connect(archiverItems_, &QButtonGroup::idClicked, this, &TGeneralTab::ArchiverClicked);
  return rgArchivator;
}

QGroupBox* TGeneralTab::BuildLevelGroup() {
  TrackBar1 = TrackBar(this, "TrackBar1", kHighestLevel);
  Label8 = Label(this, "Label8", QString());
  // setValue in Fill triggers this, but only when the value actually changes, so Fill also calls
  // it at its end.
  connect(TrackBar1, &QSlider::valueChanged, this, &TGeneralTab::RefreshLevelLabels);
  return LevelGroup(this, "GroupBox1", QStringLiteral(" &Ниво на компресия "), TrackBar1,
                    QStringLiteral("Min (бързо)"), "Label6", QStringLiteral("Max (бавно)"), "Label7", Label8);
}

QGroupBox* TGeneralTab::BuildPriorityGroup() {
  TrackBar2 = TrackBar(this, "TrackBar2", kHighestPriority);
  Label10 = Label(this, "Label10", QString());
  connect(TrackBar2, &QSlider::valueChanged, this, &TGeneralTab::RefreshLevelLabels);
  return LevelGroup(this, "GroupBox2", QStringLiteral(" Приоритет на &задачите "), TrackBar2, QStringLiteral("Min"),
                    "Label11", QStringLiteral("Max"), "Label12", Label10);
}

QGroupBox* TGeneralTab::BuildVolumeGroup() {
  GroupBox4 = new QGroupBox(QStringLiteral(" Настройки на архива "), this);
  GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
  // Checked means the archive is split into volumes: Fill and Take store SolidArchive as the
  // opposite of this box.
  cbSolidArchive = new QCheckBox(QStringLiteral("Разделяне на архива на томове"), GroupBox4);
  cbSolidArchive->setObjectName(QStringLiteral("cbSolidArchive"));
  comboBlockSize = new QComboBox(GroupBox4);
  comboBlockSize->setObjectName(QStringLiteral("comboBlockSize"));
  // An item's position is the BlockType preset index that Fill selects and Take passes to
  // volumes::BlockSizeOf.
  comboBlockSize->addItems({QStringLiteral("Потребителски зададен"), QStringLiteral("1457664 - 3.5\""),
                            QStringLiteral("98078K - ZIP-100"), QStringLiteral("650M - CD-650M"),
                            QStringLiteral("700M - CD-700M")});
  eSize = new QLineEdit(GroupBox4);
  eSize->setObjectName(QStringLiteral("eSize"));
  // Digits only; whatever else is typed or pasted is dropped.
  eSize->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), eSize));
  // Seven digits cap the typed size at 9999999 KB. The validator still lets the box be empty, and
  // Take passes that on to BlockSizeOf.
  eSize->setMaxLength(kVolumeDigits);
  auto* layout = new QGridLayout(GroupBox4);
  layout->addWidget(cbSolidArchive, 0, 0, 1, 3);
  layout->addWidget(Label(GroupBox4, "Label13", QStringLiteral("Размер на файла:"), comboBlockSize), 1, 0);
  layout->addWidget(comboBlockSize, 1, 1, 1, 2);
  layout->addWidget(eSize, 2, 1);
  layout->addWidget(Label(GroupBox4, "Label14", QStringLiteral("KB")), 2, 2);
  connect(cbSolidArchive, &QCheckBox::clicked, this, &TGeneralTab::cbSolidArchiveClick);
  // activated fires only when the user picks an item, so the setCurrentIndex calls in Fill and
  // cbSolidArchiveClick do not clear eSize through this slot.
  connect(comboBlockSize, &QComboBox::activated, this, &TGeneralTab::comboBlockSizeChange);
  return GroupBox4;
}

void TGeneralTab::FillLanguages() {
  // Each item's data is its language code, which Fill looks up and Take stores. With no current
  // translation the box stays empty, and Take leaves LanguageCode alone.
  ComboBox2->clear();
  const tTranslation* translation = tTranslation::Current();
  if (translation == nullptr) return;
  for (const TLanguage& language : translation->Languages()) {
    const QImage flag = DecodeLanguageIcon(language.PictureText);
    // A flag that cannot be decoded still gives an item, just without an icon.
    const QIcon picture = flag.isNull() ? QIcon() : QIcon(QPixmap::fromImage(flag));
    ComboBox2->addItem(picture, QString::fromStdString(language.DisplayName), QString::fromStdString(language.Code));
  }
}

void TGeneralTab::Fill(const TSettingsDialogInput& input) {
  const ArchiverSettings& settings = input.Settings;
  // A folder suggested by the input takes precedence over the stored one.
  Edit2->setText(QString::fromStdString(input.SuggestedArchiveFolder.empty() ? settings.ArchiveFolder
                                                                              : input.SuggestedArchiveFolder));
  // An ArchiverType with no button leaves the group unchecked. ArchiverClicked still sets the
  // volume group and emits ArchiverChanged for that type.
  if (QAbstractButton* item = archiverItems_->button(settings.ArchiverType)) item->setChecked(true);
  ArchiverClicked(settings.ArchiverType);
  CheckBox1->setChecked(input.StartsWithSession);
  CheckBox2->setChecked(input.ShutDown);
  cbTestArchive->setChecked(settings.TestArchiveAfterRun);
  cbEncrypt->setChecked(settings.EncryptArchives);
  edtArchivePasswordFile->setText(QString::fromStdString(settings.ArchivePasswordFile));
  cbEncryptClick();
  TrackBar1->setValue(settings.CompressionLevel);
  TrackBar2->setValue(settings.Priority);
  // The box shows the opposite of SolidArchive. cbSolidArchiveClick then resets the preset to
  // user-defined and empties eSize, so the stored preset and size must be set after it.
  cbSolidArchive->setChecked(!settings.SolidArchive);
  cbSolidArchiveClick();
  // A BlockType outside 0 to kPresetCount-1 leaves no preset selected. Take then sees index -1 and
  // keeps the stored size.
  const bool knownPreset = settings.BlockType >= 0 && settings.BlockType < volumes::kPresetCount;
  comboBlockSize->setCurrentIndex(knownPreset ? settings.BlockType : -1);
  // This applies only with volumes. A named preset disables eSize, while user-defined shows the
  // stored bytes in whole KB: BlockSize 1500000 shows 1464, the fraction dropped.
  if (!settings.SolidArchive && settings.BlockType != volumes::kUserDefined) {
    eSize->setEnabled(false);
  } else if (!settings.SolidArchive) {
    eSize->setText(QString::number(settings.BlockSize / 1024));
  }
  const tTranslation* translation = tTranslation::Current();
  // A current code without a language file selects nothing; OK then keeps it.
  ComboBox2->setCurrentIndex(
      translation != nullptr ? ComboBox2->findData(QString::fromStdString(translation->CurrentCode())) : -1);
  // Called here because setValue emits nothing when a slider already holds the value, for example
  // both sliders at 0.
  RefreshLevelLabels();
}

void TGeneralTab::RefreshLevelLabels() {
  // The slider range guarantees an index from 0 to kHighestLevel.
  const auto level = static_cast<std::size_t>(TrackBar1->value());
  Label8->setText(QString::number(level) + QStringLiteral(" - ") + i18n::ToQt(texts_.CompressText[level]));
  Label10->setText(i18n::ToQt(texts_.PriorityText[static_cast<std::size_t>(TrackBar2->value())]));
}

void TGeneralTab::ArchiverClicked(int archiverType) {
  // The 7-Zip engine takes neither a no-compress list nor volumes from here.
  GroupBox4->setEnabled(archiverType != kArchiverSevenZip);
  emit ArchiverChanged(archiverType);
}

void TGeneralTab::cbSolidArchiveClick() {
  // Every click resets the preset to user-defined and empties eSize, whether volumes were just
  // turned on or off.
  const bool split = cbSolidArchive->isChecked();
  comboBlockSize->setEnabled(split);
  eSize->setEnabled(split);
  comboBlockSize->setCurrentIndex(volumes::kUserDefined);
  eSize->clear();
}

void TGeneralTab::comboBlockSizeChange(int preset) {
  eSize->clear();
  // Only user-defined takes a typed size; a preset's size comes from BlockSizeOf in Take, so the
  // box is emptied either way.
  eSize->setEnabled(preset == volumes::kUserDefined);
  if (preset == volumes::kUserDefined) eSize->setFocus();
}

void TGeneralTab::SpeedButton4Click() {
  // When nothing is chosen the box stays as it was. A chosen folder is stored with a trailing
  // slash, as Take also writes it.
  if (const auto chosen = pickers_.PickFolder(Edit2->text())) {
    Edit2->setText(QString::fromStdString(platform::WithTrailingSlash(chosen->toStdString())));
  }
}

std::optional<TBoxProblem> TGeneralTab::TakeArchiveFolder(TSettingsChoice& choice) const {
  std::string typed;
  // TakeText first refuses line breaks and over-long text. Blanks are trimmed and the home folder
  // expanded only after that.
  if (auto problem = TakeText(*Edit2, texts_.DialogText, typed)) return problem;
  const std::string folder = platform::ExpandHomeFolder(std::string(platform::TrimBlanks(typed)));
  // Cron and the desktop start the program in different folders.
  if (!folder.starts_with('/')) return TBoxProblem{Edit2, texts_.DialogText[dtRelativeArchiveFolder]};
  // A path whose facts cannot be read passes, so a folder that does not exist yet is accepted.
  // Only a path known to be a non-folder is refused.
  if (const auto facts = platform::GetFileFacts(folder); facts && !facts->isDirectory) {
    return TBoxProblem{Edit2, FormatText(texts_.DialogText[dtArchiveFolderIsAFile], {folder})};
  }
  choice.Settings.ArchiveFolder = platform::WithTrailingSlash(folder);
  // Set only once the folder has passed every check.
  choice.Settings.ArchiveFolderChosen = true;
  return std::nullopt;
}

std::optional<TBoxProblem> TGeneralTab::Take(TSettingsChoice& choice) const {
  if (auto problem = TakeArchiveFolder(choice)) return problem;
  if (auto problem = TakeEncryption(choice)) return problem;
  ArchiverSettings& settings = choice.Settings;
  // checkedId is -1 when no button is checked, as after Fill with an unknown type; the stored type
  // is then kept.
  settings.ArchiverType = archiverItems_->checkedId() >= 0 ? archiverItems_->checkedId() : settings.ArchiverType;
  settings.CompressionLevel = TrackBar1->value();
  settings.Priority = TrackBar2->value();
  settings.SolidArchive = !cbSolidArchive->isChecked();
  settings.TestArchiveAfterRun = cbTestArchive->isChecked();
  const int preset = comboBlockSize->currentIndex();
  // Without volumes the stored size is not used; it stays as it was.
  if (cbSolidArchive->isChecked() && preset >= 0) {
    // An empty answer from BlockSizeOf becomes a problem on eSize whose message gives the allowed
    // range kSmallestKB to kLargestKB.
    const auto blockSize = volumes::BlockSizeOf(preset, eSize->text().toStdString());
    if (!blockSize) {
      return TBoxProblem{eSize, FormatText(texts_.DialogText[dtVolumeSize],
                                           {std::int64_t{volumes::kSmallestKB}, std::int64_t{volumes::kLargestKB}})};
    }
    // BlockType and BlockSize change together, and only after the size is accepted.
    settings.BlockType = preset;
    settings.BlockSize = *blockSize;
  }
  choice.StartWithSession = CheckBox1->isChecked();
  choice.ShutDown = CheckBox2->isChecked();
  // With no language selected, LanguageCode keeps whatever the choice already held.
  if (ComboBox2->currentIndex() >= 0) choice.LanguageCode = ComboBox2->currentData().toString().toStdString();
  return std::nullopt;
}
