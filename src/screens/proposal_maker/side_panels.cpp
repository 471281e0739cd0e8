#include "screens/proposal_maker/side_panels.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/qt_connect.h"

namespace qz {

namespace {
QVBoxLayout* column(QWidget* Owner) {
  auto* Layout = new QVBoxLayout(Owner);
  Layout->setContentsMargins(4, 8, 4, 4);
  Layout->setSpacing(6);
  return Layout;
}
}  // namespace

SectionsPanel::SectionsPanel(QWidget* Parent) : QWidget(Parent) {
  QVBoxLayout* Layout = column(this);
  list = new QListWidget(this);
  list->setObjectName(QStringLiteral("SectionsList"));
  Layout->addWidget(list, 1);
  progress_bar = new QProgressBar(this);
  progress_bar->setTextVisible(false);
  progress_bar->setMaximumHeight(6);
  Layout->addWidget(progress_bar);
  status_label = new QLabel(this);
  status_label->setWordWrap(true);
  Layout->addWidget(status_label);
  auto* Buttons = new QHBoxLayout();
  generate_button = new QPushButton(QStringLiteral("⚡ Generate"), this);
  pause_button = new QPushButton(QStringLiteral("Pause"), this);
  resume_button = new QPushButton(QStringLiteral("Resume"), this);
  cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* Button : {generate_button, pause_button, resume_button, cancel_button}) Buttons->addWidget(Button);
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);
  qz::connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* Item) {
    Q_EMIT SectionJumpRequested(Item->data(Qt::UserRole).toString());
  });
  qz::connect(generate_button, &QPushButton::clicked, this, [this] { Q_EMIT GenerateRequested(checked_sections()); });
  qz::connect(pause_button, &QPushButton::clicked, this, [this] {
    pause_button->hide();
    resume_button->show();
    Q_EMIT PauseRequested();
  });
  qz::connect(resume_button, &QPushButton::clicked, this, [this] {
    resume_button->hide();
    pause_button->show();
    Q_EMIT ResumeRequested();
  });
  qz::connect(cancel_button, &QPushButton::clicked, this, [this] { Q_EMIT CancelRequested(); });
  set_generating(false);
}

void SectionsPanel::set_sections(const QStringList& Names, const QMap<QString, QString>& Badges) {
  const QStringList Ticked = checked_sections();
  list->clear();
  for (const QString& Name : Names) {
    const QString Badge = Badges.value(Name);
    auto* Item = new QListWidgetItem(Badge.isEmpty() ? Name : Name + QStringLiteral("    ") + Badge, list);
    Item->setData(Qt::UserRole, Name);
    Item->setData(Qt::UserRole + 1, Badge);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    Item->setCheckState(Ticked.contains(Name) ? Qt::Checked : Qt::Unchecked);
  }
}

QStringList SectionsPanel::sections() const {
  QStringList Names;
  for (int I = 0; I < list->count(); ++I) Names << list->item(I)->data(Qt::UserRole).toString();
  return Names;
}

QStringList SectionsPanel::checked_sections() const {
  QStringList Names;
  for (int I = 0; I < list->count(); ++I)
    if (list->item(I)->checkState() == Qt::Checked) Names << list->item(I)->data(Qt::UserRole).toString();
  return Names;
}

void SectionsPanel::set_checked(const QString& Name, bool IsChecked) {
  for (int I = 0; I < list->count(); ++I)
    if (list->item(I)->data(Qt::UserRole).toString() == Name)
      list->item(I)->setCheckState(IsChecked ? Qt::Checked : Qt::Unchecked);
}

QString SectionsPanel::badge_of(const QString& Name) const {
  for (int I = 0; I < list->count(); ++I)
    if (list->item(I)->data(Qt::UserRole).toString() == Name) return list->item(I)->data(Qt::UserRole + 1).toString();
  return {};
}

void SectionsPanel::set_generating(bool IsGenerating) {
  is_generating_ = IsGenerating;
  generate_button->setEnabled(!IsGenerating);
  pause_button->setVisible(IsGenerating);
  resume_button->setVisible(false);
  cancel_button->setVisible(IsGenerating);
  progress_bar->setVisible(IsGenerating);
  status_label->setVisible(IsGenerating);
  list->setDragEnabled(!IsGenerating);
  if (!IsGenerating) {
    progress_bar->setRange(0, 1);
    progress_bar->setValue(0);
    status_label->clear();
  }
}

void SectionsPanel::set_warming_up() {
  progress_bar->setRange(0, 0);
  status_label->setText(QStringLiteral("Loading AI model…"));
}

void SectionsPanel::set_generation_progress(int CurrentIndex, int Total, const QString& SectionName) {
  progress_bar->setRange(0, std::max(Total, 1));
  progress_bar->setValue(CurrentIndex);
  status_label->setText(QStringLiteral("Generating ") + QString::number(CurrentIndex) + QStringLiteral(" of ") +
                        QString::number(Total) + QStringLiteral(" · \"") + SectionName +
                        QStringLiteral("\" · streaming into editor"));
}

DonorReqsPanel::DonorReqsPanel(QWidget* Parent) : QWidget(Parent) {
  QVBoxLayout* Layout = column(this);
  list = new QListWidget(this);
  Layout->addWidget(list, 1);
  set_requirements({});
}

void DonorReqsPanel::set_requirements(const std::vector<std::pair<QString, bool>>& Rows) {
  list->clear();
  if (Rows.empty()) {
    list->addItem(QStringLiteral("Link a grant call to see the donor's requirements."));
    return;
  }
  for (const auto& [Text, IsMet] : Rows) list->addItem((IsMet ? QStringLiteral("✓ ") : QStringLiteral("○ ")) + Text);
}

BudgetPanel::BudgetPanel(QWidget* Parent) : QWidget(Parent) {
  QVBoxLayout* Layout = column(this);
  total_label = new QLabel(QStringLiteral("No budget yet."), this);
  Layout->addWidget(total_label);
  auto* Insert = new QPushButton(QStringLiteral("Insert budget table"), this);
  Layout->addWidget(Insert);
  Layout->addStretch(1);
  qz::connect(Insert, &QPushButton::clicked, this, [this] { Q_EMIT InsertRequested(); });
}

void BudgetPanel::set_enabled_for_proposal(bool HasOpenProposal) { setEnabled(HasOpenProposal); }

AnswerPanel::AnswerPanel(QWidget* Parent) : QWidget(Parent) {
  QVBoxLayout* Layout = column(this);
  search_input = new QLineEdit(this);
  search_input->setPlaceholderText(QStringLiteral("Search saved answers"));
  Layout->addWidget(search_input);
  Layout->addStretch(1);
  manage_button = new QPushButton(QStringLiteral("Manage Answer Library"), this);
  Layout->addWidget(manage_button);
  qz::connect(search_input, &QLineEdit::textChanged, this, [this](const QString& Text) { Q_EMIT SearchChanged(Text); });
  qz::connect(manage_button, &QPushButton::clicked, this, [this] { Q_EMIT ManageRequested(); });
}

}  // namespace qz
