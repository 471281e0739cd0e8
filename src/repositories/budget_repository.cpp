#include "repositories/budget_repository.h"

#include <QDateTime>
#include <map>

#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"
#include "utils/dates.h"

namespace qz {

namespace {

QString now_text() { return dates::iso_seconds(QDateTime::currentDateTime()); }

db::Value optional_id(const std::optional<std::int64_t>& Id) { return Id ? db::Value(qlonglong(*Id)) : db::Value(); }

BudgetTemplateCategory read_category(const db::Statement& Row) {
  BudgetTemplateCategory C;
  C.Id = Row.integer(QStringLiteral("Id"));
  C.TemplateId = Row.integer(QStringLiteral("TemplateId"));
  C.Name = Row.text(QStringLiteral("Name"));
  C.DefaultPercent = Row.optional_real(QStringLiteral("DefaultPercent")).value_or(0);
  C.IsLocked = Row.integer(QStringLiteral("IsLocked")) != 0;
  C.SortOrder = int(Row.integer(QStringLiteral("SortOrder")));
  return C;
}

BudgetTemplate read_template(const db::Statement& Row) {
  BudgetTemplate T;
  T.Id = Row.integer(QStringLiteral("Id"));
  T.OrganizationId = Row.text(QStringLiteral("OrganizationId"));
  T.Name = Row.text(QStringLiteral("Name"));
  T.CreatedAt = Row.text(QStringLiteral("CreatedAt"));
  T.UpdatedAt = Row.text(QStringLiteral("UpdatedAt"));
  T.LastUsedAt = Row.text(QStringLiteral("LastUsedAt"));
  return T;
}

}  // namespace

BudgetRepository::BudgetRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_budget_store_schema)) {}

std::optional<ProposalBudget> BudgetRepository::get_budget_for_proposal(std::int64_t ProposalId) const {
  std::optional<ProposalBudget> Budget = store_access::select_one(
      DbPath,
      QStringLiteral("SELECT Id, ProposalId, TotalAmount, CurrencyCode, SourceTemplateName, CreatedAt, UpdatedAt "
                     "FROM proposal_budgets WHERE ProposalId = ?"),
      {db::Value(qlonglong(ProposalId))}, [](const db::Statement& Row) {
        ProposalBudget B;
        B.Id = Row.integer(QStringLiteral("Id"));
        B.ProposalId = Row.integer(QStringLiteral("ProposalId"));
        B.TotalAmount = Row.optional_real(QStringLiteral("TotalAmount")).value_or(0);
        B.CurrencyCode = Row.text(QStringLiteral("CurrencyCode"));
        B.SourceTemplateName = Row.text(QStringLiteral("SourceTemplateName"));
        B.CreatedAt = Row.text(QStringLiteral("CreatedAt"));
        B.UpdatedAt = Row.text(QStringLiteral("UpdatedAt"));
        return B;
      });
  if (!Budget) return std::nullopt;
  Budget->Lines = store_access::select_all(
      DbPath,
      QStringLiteral("SELECT Id, BudgetId, Name, Amount, Percent, IsLocked, ParentId, SectionTab, SortOrder "
                     "FROM proposal_budget_lines WHERE BudgetId = ? ORDER BY SortOrder, Id"),
      {db::Value(qlonglong(*Budget->Id))}, [](const db::Statement& Row) {
        ProposalBudgetLine Line;
        Line.Id = Row.integer(QStringLiteral("Id"));
        Line.BudgetId = Row.integer(QStringLiteral("BudgetId"));
        Line.Name = Row.text(QStringLiteral("Name"));
        Line.Amount = Row.optional_real(QStringLiteral("Amount")).value_or(0);
        Line.Percent = Row.optional_real(QStringLiteral("Percent")).value_or(0);
        Line.IsLocked = Row.integer(QStringLiteral("IsLocked")) != 0;
        Line.ParentId = Row.optional_integer(QStringLiteral("ParentId"));
        Line.SectionTab = Row.text(QStringLiteral("SectionTab"));
        Line.SortOrder = int(Row.integer(QStringLiteral("SortOrder")));
        Line.LocalId = *Line.Id;
        Line.ParentLocalId = Line.ParentId.value_or(0);
        return Line;
      });
  return Budget;
}

void BudgetRepository::save_budget(ProposalBudget& Budget) const {
  const QString Now = now_text();
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  std::optional<std::int64_t> ExistingId;
  {
    db::Statement Row = Conn.prepare(QStringLiteral("SELECT Id FROM proposal_budgets WHERE ProposalId = ?"));
    Row.bind_all({db::Value(qlonglong(Budget.ProposalId))});
    if (Row.step()) ExistingId = Row.integer(QStringLiteral("Id"));
  }
  if (ExistingId) {
    Conn.run(QStringLiteral("UPDATE proposal_budgets SET TotalAmount = ?, CurrencyCode = ?, SourceTemplateName = ?, "
                            "UpdatedAt = ? WHERE Id = ?"),
             {Budget.TotalAmount, store_access::text_value(Budget.CurrencyCode),
              store_access::text_value(Budget.SourceTemplateName), Now, qlonglong(*ExistingId)});
    Budget.Id = ExistingId;
  } else {
    const QString Created = Budget.CreatedAt.isEmpty() ? Now : Budget.CreatedAt;
    Conn.run(QStringLiteral("INSERT INTO proposal_budgets (ProposalId, TotalAmount, CurrencyCode, SourceTemplateName, "
                            "CreatedAt, UpdatedAt) VALUES (?, ?, ?, ?, ?, ?)"),
             {qlonglong(Budget.ProposalId), Budget.TotalAmount, store_access::text_value(Budget.CurrencyCode),
              store_access::text_value(Budget.SourceTemplateName), Created, Now});
    Budget.Id = Conn.last_insert_rowid();
    Budget.CreatedAt = Created;
  }
  Budget.UpdatedAt = Now;
  Conn.run(QStringLiteral("DELETE FROM proposal_budget_lines WHERE BudgetId = ?"), {qlonglong(*Budget.Id)});
  // Parents first by position: a row's new id is known before any child that names it is written.
  std::map<std::int64_t, std::int64_t> NewIdByLocalId;
  std::vector<std::size_t> Order;
  for (std::size_t I = 0; I < Budget.Lines.size(); ++I)
    if (Budget.Lines[I].ParentLocalId == 0) Order.push_back(I);
  for (std::size_t I = 0; I < Budget.Lines.size(); ++I)
    if (Budget.Lines[I].ParentLocalId != 0) Order.push_back(I);
  for (std::size_t I : Order) {
    ProposalBudgetLine& Line = Budget.Lines[I];
    std::optional<std::int64_t> ParentId;
    if (Line.ParentLocalId != 0) {
      const auto Found = NewIdByLocalId.find(Line.ParentLocalId);
      if (Found != NewIdByLocalId.end()) ParentId = Found->second;
    }
    Conn.run(QStringLiteral("INSERT INTO proposal_budget_lines (BudgetId, Name, Amount, Percent, IsLocked, ParentId, "
                            "SectionTab, SortOrder) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {qlonglong(*Budget.Id), store_access::text_value(Line.Name), Line.Amount, Line.Percent,
              store_access::flag_value(Line.IsLocked), optional_id(ParentId), store_access::text_value(Line.SectionTab),
              qlonglong(I)});
    Line.Id = Conn.last_insert_rowid();
    Line.BudgetId = Budget.Id;
    Line.SortOrder = int(I);
    Line.ParentId = ParentId;
    if (Line.LocalId != 0) NewIdByLocalId[Line.LocalId] = *Line.Id;
  }
  T.commit();
}

std::vector<BudgetTemplate> BudgetRepository::list_templates(const QString& OrganizationId) const {
  std::vector<BudgetTemplate> Templates = store_access::select_all(
      DbPath,
      QStringLiteral("SELECT * FROM budget_templates WHERE OrganizationId = ? "
                     "ORDER BY LastUsedAt DESC, lower(Name) ASC, Id ASC"),
      {store_access::text_value(OrganizationId)}, read_template);
  for (BudgetTemplate& Template : Templates)
    Template.Categories = store_access::select_all(
        DbPath, QStringLiteral("SELECT * FROM budget_template_categories WHERE TemplateId = ? ORDER BY SortOrder, Id"),
        {qlonglong(*Template.Id)}, read_category);
  return Templates;
}

std::optional<BudgetTemplate> BudgetRepository::get_template(std::int64_t TemplateId) const {
  std::optional<BudgetTemplate> Template = store_access::select_one(
      DbPath, QStringLiteral("SELECT * FROM budget_templates WHERE Id = ?"), {qlonglong(TemplateId)}, read_template);
  if (Template)
    Template->Categories = store_access::select_all(
        DbPath, QStringLiteral("SELECT * FROM budget_template_categories WHERE TemplateId = ? ORDER BY SortOrder, Id"),
        {qlonglong(TemplateId)}, read_category);
  return Template;
}

void BudgetRepository::save_template(BudgetTemplate& Template) const {
  const QString Now = now_text();
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  if (Template.Id) {
    Conn.run(QStringLiteral("UPDATE budget_templates SET Name = ?, UpdatedAt = ? WHERE Id = ?"),
             {store_access::text_value(Template.Name), Now, qlonglong(*Template.Id)});
  } else {
    Template.CreatedAt = Template.CreatedAt.isEmpty() ? Now : Template.CreatedAt;
    Conn.run(QStringLiteral("INSERT INTO budget_templates (OrganizationId, Name, CreatedAt, UpdatedAt, LastUsedAt) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {store_access::text_value(Template.OrganizationId), store_access::text_value(Template.Name),
              Template.CreatedAt, Now, store_access::text_value(Template.LastUsedAt)});
    Template.Id = Conn.last_insert_rowid();
  }
  Template.UpdatedAt = Now;
  Conn.run(QStringLiteral("DELETE FROM budget_template_categories WHERE TemplateId = ?"), {qlonglong(*Template.Id)});
  for (BudgetTemplateCategory& Category : Template.Categories) {
    Conn.run(QStringLiteral("INSERT INTO budget_template_categories (TemplateId, Name, DefaultPercent, IsLocked, "
                            "SortOrder) VALUES (?, ?, ?, ?, ?)"),
             {qlonglong(*Template.Id), store_access::text_value(Category.Name), Category.DefaultPercent,
              store_access::flag_value(Category.IsLocked), Category.SortOrder});
    Category.Id = Conn.last_insert_rowid();
    Category.TemplateId = Template.Id;
  }
  T.commit();
}

void BudgetRepository::mark_template_used(std::int64_t TemplateId) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("UPDATE budget_templates SET LastUsedAt = ? WHERE Id = ?"), {now_text(), qlonglong(TemplateId)});
  T.commit();
}

}  // namespace qz
