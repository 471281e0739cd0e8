#include "screens/proposal_maker/side_panels.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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
  qz::connect(list, &QListWidget::itemActivated, this,
              [this](QListWidgetItem* Item) { Q_EMIT SectionJumpRequested(Item->text()); });
}

void SectionsPanel::set_sections(const QStringList& Names) {
  list->clear();
  list->addItems(Names);
}

QStringList SectionsPanel::sections() const {
  QStringList Names;
  for (int I = 0; I < list->count(); ++I) Names << list->item(I)->text();
  return Names;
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
