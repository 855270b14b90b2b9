#include "app/InfoPanel.h"

#include <QBoxLayout>
#include <QLabel>

#include "ui/translation/WidgetWalk.h"

namespace {

QLabel* NamedLabel(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  // Archive names and translated texts are shown as they are, never as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* Heading(const char* name, const char* text, QWidget* parent) {
  auto* label = NamedLabel(name, text, parent);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  return label;
}

// Values are set by the window, never translated.
QLabel* Value(const char* name, const char* text, Qt::Alignment alignment, QWidget* parent) {
  auto* label = NamedLabel(name, text, parent);
  ExcludeFromTranslation(*label);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

}  // namespace

TInfoPanel::TInfoPanel(QWidget* parent) : QDockWidget(QStringLiteral(" Информация"), parent) {
  setObjectName(QStringLiteral("InfoPanel"));
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  // No fixed width: the panel keeps its designed width for the usual values
  // and grows for longer ones, so none is clipped.
  auto* content = new QWidget(this);

  lbFree = Value("lbFree", "0 MB", Qt::AlignRight, content);
  lbGranted = Value("lbGranted", "0 MB", Qt::AlignRight, content);
  lbNeeded = Value("lbNeeded", "0 MB", Qt::AlignRight, content);
  lbDeleteHeading = Heading("lbDeleteHeading", "Ще бъдат изтрити:", content);
  lbDelete = Value("lbDelete", "-", Qt::AlignLeft, content);
  lbDelete->setWordWrap(true);
  lbTime = Value("lbTime", "-", Qt::AlignRight, content);
  // A long date and time takes a second line rather than widening the panel.
  lbTime->setWordWrap(true);
  lbElapsed = Value("lbElapsed", "-", Qt::AlignRight, content);
  lbOffsiteWaiting = Value("lbOffsiteWaiting", "", Qt::AlignLeft, content);
  lbOffsiteWaiting->setWordWrap(true);
  const struct {
    const char* name;
    const char* caption;
    QLabel* value;
  } spaceRows[] = {{"lbFreeCaption", "Свободно:", lbFree},
                   {"lbGrantedCaption", "Предоставено:", lbGranted},
                   {"lbNeededCaption", "Необходимо:", lbNeeded}},
    timeRows[] = {{"lbTimeCaption", "Начало в:", lbTime}, {"lbElapsedCaption", "Остават:", lbElapsed}};

  // Each row lays out its caption and value on its own: the panel needs the
  // widest row, not the widest caption beside the widest value.
  auto* rows = new QVBoxLayout(content);
  rows->setContentsMargins(8, 6, 8, 8);
  const auto addRow = [&](const char* name, const char* caption, QLabel* value) {
    auto* row = new QHBoxLayout;
    QLabel* captionLabel = NamedLabel(name, caption, content);
    row->addWidget(captionLabel);
    row->addWidget(value, 1);
    rows->addLayout(row);
    return captionLabel;
  };
  rows->addWidget(Heading("lbSpaceHeading", "Дисково пространство:", content));
  for (const auto& spaceRow : spaceRows) addRow(spaceRow.name, spaceRow.caption, spaceRow.value);
  rows->addSpacing(8);
  rows->addWidget(lbDeleteHeading);
  rows->addWidget(lbDelete, 0, Qt::AlignTop);
  rows->addWidget(lbOffsiteWaiting);
  rows->addStretch(1);
  rows->addWidget(Heading("lbTimeHeading", "Време на създаване:", content));
  lbTimeCaption_ = addRow(timeRows[0].name, timeRows[0].caption, timeRows[0].value);
  lbElapsedCaption_ = addRow(timeRows[1].name, timeRows[1].caption, timeRows[1].value);
  setWidget(content);
}

void TInfoPanel::ShowPlannedTimes(bool planned) {
  planned_ = planned;
  lbTimeCaption_->setVisible(planned);
  lbElapsedCaption_->setVisible(planned);
  lbElapsed->setVisible(planned);
}

void TInfoPanel::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  emit Closed();
}
