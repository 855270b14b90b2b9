#include "app/InfoPanel.h"

#include <QGridLayout>
#include <QLabel>

namespace {

QLabel* Heading(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  return label;
}

QLabel* Value(const char* text, Qt::Alignment alignment, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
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
  // No fixed width: the panel grows with its values, so none is clipped.
  auto* content = new QWidget(this);

  lbFree = Value("0 MB", Qt::AlignRight, content);
  lbGranted = Value("0 MB", Qt::AlignRight, content);
  lbNeeded = Value("0 MB", Qt::AlignRight, content);
  lbDeleteHeading = Heading("Ще бъдат изтрити:", content);
  lbDelete = Value("-", Qt::AlignLeft, content);
  lbDelete->setWordWrap(true);
  lbTime = Value("-", Qt::AlignRight, content);
  lbElapsed = Value("-", Qt::AlignRight, content);
  const struct {
    const char* caption;
    QLabel* value;
  } spaceRows[] = {{"Свободно:", lbFree}, {"Предоставено:", lbGranted}, {"Необходимо:", lbNeeded}},
    timeRows[] = {{"Начало в:", lbTime}, {"Остават:", lbElapsed}};

  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(8, 6, 8, 8);
  grid->setColumnStretch(1, 1);
  int row = 0;
  grid->addWidget(Heading("Дисково пространство:", content), row++, 0, 1, 2);
  for (const auto& spaceRow : spaceRows) {
    grid->addWidget(new QLabel(QString::fromUtf8(spaceRow.caption), content), row, 0);
    grid->addWidget(spaceRow.value, row++, 1);
  }
  grid->setRowMinimumHeight(row++, 8);
  grid->addWidget(lbDeleteHeading, row++, 0, 1, 2);
  grid->addWidget(lbDelete, row++, 0, 1, 2, Qt::AlignTop);
  grid->setRowStretch(row++, 1);
  grid->addWidget(Heading("Време на създаване:", content), row++, 0, 1, 2);
  for (const auto& timeRow : timeRows) {
    grid->addWidget(new QLabel(QString::fromUtf8(timeRow.caption), content), row, 0);
    grid->addWidget(timeRow.value, row++, 1);
  }
  setWidget(content);
}

void TInfoPanel::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  emit Closed();
}
