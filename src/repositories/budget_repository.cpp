/*
 * Stores budget templates with their categories and proposal budgets with their lines in SQLite,
 * and turns the rows back into model objects. Each load runs the parent query and the child
 * queries inside one deferred transaction. A save writes the parent row first, then deletes the
 * stored children and inserts the list afresh, so child row ids change with every save of an
 * existing record. The objects passed to a save receive their new ids only after the commit, so an
 * exception before that leaves them as they were.
 */
#include "repositories/budget_repository.h"

#include <QDateTime>
#include <map>

#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"
#include "utils/dates.h"

namespace qz {

namespace {

// Local time as text. Each save calls this once, so a new row whose CreatedAt was empty gets the
// same value there and in UpdatedAt.
QString now_text() { return dates::iso_seconds(QDateTime::currentDateTime()); }

// A missing id becomes an empty value that binds as NULL; the name check in save_template tests
// for exactly that.
db::Value optional_id(const std::optional<std::int64_t>& Id) { return Id ? db::Value(qlonglong(*Id)) : db::Value(); }

// Turns a NULL column into an empty string, so callers need only isEmpty() to detect a missing
// value.
QString text_or_empty(const db::Statement& Row, const QString& Column) {
  return Row.optional_text(Column).value_or(QString());
}

// A NULL DefaultPercent reads as 0, so a loaded category cannot tell an unset percentage from
// zero, and saving it again stores 0.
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

// Leaves Categories empty; load_templates fills them on the same connection.
BudgetTemplate read_template(const db::Statement& Row) {
  BudgetTemplate T;
  T.Id = Row.integer(QStringLiteral("Id"));
  T.OrganizationId = Row.text(QStringLiteral("OrganizationId"));
  T.Name = Row.text(QStringLiteral("Name"));
  T.CreatedAt = Row.text(QStringLiteral("CreatedAt"));
  T.UpdatedAt = Row.text(QStringLiteral("UpdatedAt"));
  T.LastUsedAt = text_or_empty(Row, QStringLiteral("LastUsedAt"));
  return T;
}

// Leaves Lines empty for get_budget_for_proposal to fill. The total is stored as a floating-point
// number and becomes Money here; NULL counts as 0.
ProposalBudget read_budget(const db::Statement& Row) {
  ProposalBudget B;
  B.Id = Row.integer(QStringLiteral("Id"));
  B.ProposalId = Row.integer(QStringLiteral("ProposalId"));
  B.TotalAmount = Money::from_double(Row.optional_real(QStringLiteral("TotalAmount")).value_or(0));
  B.CurrencyCode = text_or_empty(Row, QStringLiteral("CurrencyCode"));
  B.SourceTemplateName = text_or_empty(Row, QStringLiteral("SourceTemplateName"));
  B.CreatedAt = Row.text(QStringLiteral("CreatedAt"));
  B.UpdatedAt = Row.text(QStringLiteral("UpdatedAt"));
  return B;
}

BudgetLinePtr read_line(const db::Statement& Row) {
  ProposalBudgetLine Line;
  Line.Id = Row.integer(QStringLiteral("Id"));
  Line.BudgetId = Row.integer(QStringLiteral("BudgetId"));
  Line.Name = Row.text(QStringLiteral("Name"));
  Line.Amount = Money::from_double(Row.optional_real(QStringLiteral("Amount")).value_or(0));
  Line.Percent = Row.optional_real(QStringLiteral("Percent")).value_or(0);
  Line.IsLocked = Row.integer(QStringLiteral("IsLocked")) != 0;
  Line.ParentId = Row.optional_integer(QStringLiteral("ParentId"));
  Line.SectionTab = text_or_empty(Row, QStringLiteral("SectionTab"));
  // The same fallback that save_budget applies when writing, so a line read from the store has the
  // default tab where none was recorded.
  if (Line.SectionTab.isEmpty()) Line.SectionTab = QString::fromUtf8(budget::DEFAULT_SECTION_TAB);
  Line.SortOrder = int(Row.integer(QStringLiteral("SortOrder")));
  // Row ids double as link ids, so a loaded budget can go straight back to save_budget: row 15
  // under row 12 gets LocalId 15 and ParentLocalId 12. An Id is required here, since the optional
  // is dereferenced.
  Line.LocalId = *Line.Id;
  Line.ParentLocalId = Line.ParentId.value_or(0);
  return make_line(std::move(Line));
}

// Runs Sql and collects one ReadRow result per row, in the order the query gives. ReadRow sees the
// statement standing on its current row and must take what it needs before the next step; its
// return type decides the element type.
template <class Read>
auto read_all(db::Connection& Conn, const QString& Sql, const std::vector<db::Value>& Params, Read ReadRow) {
  db::Statement Rows = Conn.prepare(Sql);
  Rows.bind_all(Params);
  std::vector<std::invoke_result_t<Read&, const db::Statement&>> Out;
  while (Rows.step()) Out.push_back(ReadRow(Rows));
  return Out;
}

// SortOrder is the list position at the time of saving; Id settles ties so that the order stays
// stable.
std::vector<BudgetTemplateCategory> load_categories(db::Connection& Conn, std::int64_t TemplateId) {
  return read_all(Conn,
                  QStringLiteral("SELECT * FROM budget_template_categories WHERE TemplateId = ? ORDER BY SortOrder, Id"),
                  {qlonglong(TemplateId)}, read_category);
}

BudgetLines load_lines(db::Connection& Conn, std::int64_t BudgetId) {
  return read_all(Conn, QStringLiteral("SELECT * FROM proposal_budget_lines WHERE BudgetId = ? ORDER BY SortOrder, Id"),
                  {qlonglong(BudgetId)}, read_line);
}

// The templates Sql selects with Params, each with its categories, on one connection.
std::vector<BudgetTemplate> load_templates(const QString& DbPath, const QString& Sql, const std::vector<db::Value>& Params) {
  db::Connection Conn = store_access::open_for_reading(DbPath);
  // Keeps the template query and the category queries on one snapshot. Without it, a save by
  // another connection between them could pair a template with categories from a later state.
  // Nothing is written, so there is no commit.
  db::Transaction T(Conn, db::Transaction::Mode::Deferred);
  std::vector<BudgetTemplate> Templates = read_all(Conn, Sql, Params, read_template);
  for (BudgetTemplate& Template : Templates) Template.Categories = load_categories(Conn, *Template.Id);
  return Templates;
}

// Takes the vector by value so that its first element can be moved out instead of copied.
std::optional<BudgetTemplate> first_of(std::vector<BudgetTemplate> Templates) {
  if (Templates.empty()) return std::nullopt;
  return std::move(Templates.front());
}

}  // namespace

// The tables are prepared while DbPath is initialised, so the methods can open that path and
// expect the schema to be there.
BudgetRepository::BudgetRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_budget_store_schema)) {}

std::vector<BudgetTemplate> BudgetRepository::list_templates(const std::optional<QString>& OrganizationId) const {
  // A template never used has an empty or NULL LastUsedAt; both sort below any timestamp, so
  // descending order puts it last.
  const QString Order = QStringLiteral(" ORDER BY LastUsedAt DESC, Name COLLATE NOCASE ASC, Id ASC");
  if (!OrganizationId) return load_templates(DbPath, QStringLiteral("SELECT * FROM budget_templates") + Order, {});
  return load_templates(DbPath, QStringLiteral("SELECT * FROM budget_templates WHERE OrganizationId = ?") + Order,
                        {store_access::text_value(*OrganizationId)});
}

std::optional<BudgetTemplate> BudgetRepository::get_template(std::int64_t TemplateId) const {
  return first_of(load_templates(DbPath, QStringLiteral("SELECT * FROM budget_templates WHERE Id = ?"),
                                 {qlonglong(TemplateId)}));
}

// NOCASE folds only ASCII letters: "travel" finds "Travel", but "é" does not find "É". If several
// rows match, the lowest Id wins.
std::optional<BudgetTemplate> BudgetRepository::find_template_by_name(const QString& Name,
                                                                      const QString& OrganizationId) const {
  return first_of(load_templates(
      DbPath,
      QStringLiteral("SELECT * FROM budget_templates WHERE OrganizationId = ? AND Name = ? COLLATE NOCASE "
                     "ORDER BY Id LIMIT 1"),
      {store_access::text_value(OrganizationId), store_access::text_value(Name)}));
}

std::int64_t BudgetRepository::save_template(BudgetTemplate& Template) const {
  const QString Now = now_text();
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  {
    // The template's own row is left out, so template 5 named "Travel" can be saved as "TRAVEL",
    // while another template of the organisation cannot take that name. For a new template the id
    // is NULL and the IS NULL test lets every row count; "Id <> NULL" alone would match nothing.
    // The block destroys the statement before the writes begin.
    db::Statement Clash = Conn.prepare(
        QStringLiteral("SELECT Id FROM budget_templates WHERE OrganizationId = ? AND Name = ? COLLATE NOCASE "
                       "AND (? IS NULL OR Id <> ?) LIMIT 1"));
    Clash.bind_all({store_access::text_value(Template.OrganizationId), store_access::text_value(Template.Name),
                    optional_id(Template.Id), optional_id(Template.Id)});
    if (Clash.step())
      throw DuplicateTemplateNameError(QStringLiteral("A template named \"") + Template.Name +
                                       QStringLiteral("\" already exists."));
  }
  std::int64_t TemplateId = 0;
  if (!Template.Id) {
    Conn.run(QStringLiteral("INSERT INTO budget_templates (OrganizationId, Name, CreatedAt, UpdatedAt, LastUsedAt) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {store_access::text_value(Template.OrganizationId), store_access::text_value(Template.Name),
              Template.CreatedAt.isEmpty() ? Now : Template.CreatedAt, Now,
              store_access::text_value(Template.LastUsedAt)});
    // Must be read before the categories are inserted, because each insert replaces the last row
    // id.
    TemplateId = Conn.last_insert_rowid();
  } else {
    TemplateId = *Template.Id;
    // CreatedAt and LastUsedAt are left out on purpose of the column list: an object loaded
    // earlier cannot overwrite a time that mark_template_used has stored since.
    Conn.run(QStringLiteral("UPDATE budget_templates SET OrganizationId = ?, Name = ?, UpdatedAt = ? WHERE Id = ?"),
             {store_access::text_value(Template.OrganizationId), store_access::text_value(Template.Name), Now,
              qlonglong(TemplateId)});
    // An UPDATE that matches no row is no SQL error, so a deleted template has to be noticed here,
    // before its categories are rewritten.
    store_access::require_changed_row<BudgetTemplateNotFoundError>(
        Conn, QStringLiteral("The budget template \"") + Template.Name +
                  QStringLiteral("\" could not be saved: it was deleted meanwhile. Reopen the list and try again."));
    Conn.run(QStringLiteral("DELETE FROM budget_template_categories WHERE TemplateId = ?"), {qlonglong(TemplateId)});
  }
  int Position = 0;
  // Position replaces the category's own SortOrder: a list with SortOrder 4, 9, 2 is stored as 0,
  // 1, 2.
  for (const BudgetTemplateCategory& Category : Template.Categories)
    Conn.run(QStringLiteral("INSERT INTO budget_template_categories (TemplateId, Name, DefaultPercent, IsLocked, "
                            "SortOrder) VALUES (?, ?, ?, ?, ?)"),
             {qlonglong(TemplateId), store_access::text_value(Category.Name), Category.DefaultPercent,
              store_access::flag_value(Category.IsLocked), Position++});
  T.commit();
  Template.Id = TemplateId;
  return TemplateId;
}

// Removes the categories before their template. An id no row has deletes nothing and raises
// nothing.
void BudgetRepository::delete_template(std::int64_t TemplateId) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("DELETE FROM budget_template_categories WHERE TemplateId = ?"), {qlonglong(TemplateId)});
  Conn.run(QStringLiteral("DELETE FROM budget_templates WHERE Id = ?"), {qlonglong(TemplateId)});
  T.commit();
}

// Builds a template without ids and hands it to save_template, which therefore inserts it and
// checks the name: copying "Travel" as "travel" raises DuplicateTemplateNameError. The creation
// and last-used times are not carried over.
std::optional<std::int64_t> BudgetRepository::duplicate_template(std::int64_t TemplateId, const QString& NewName) const {
  const std::optional<BudgetTemplate> Source = get_template(TemplateId);
  if (!Source) return std::nullopt;
  BudgetTemplate Copy;
  Copy.OrganizationId = Source->OrganizationId;
  Copy.Name = NewName;
  for (const BudgetTemplateCategory& C : Source->Categories) {
    BudgetTemplateCategory New;
    New.Name = C.Name;
    New.DefaultPercent = C.DefaultPercent;
    New.IsLocked = C.IsLocked;
    New.SortOrder = C.SortOrder;
    Copy.Categories.push_back(New);
  }
  return save_template(Copy);
}

// Leaves UpdatedAt alone, since using a template is not an edit. An unknown id changes nothing,
// without an error.
void BudgetRepository::mark_template_used(std::int64_t TemplateId) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("UPDATE budget_templates SET LastUsedAt = ? WHERE Id = ?"), {now_text(), qlonglong(TemplateId)});
  T.commit();
}

std::optional<ProposalBudget> BudgetRepository::get_budget_for_proposal(std::int64_t ProposalId) const {
  db::Connection Conn = store_access::open_for_reading(DbPath);
  // The budget row and its lines have to come from the same snapshot, because a save replaces all
  // the lines.
  db::Transaction T(Conn, db::Transaction::Mode::Deferred);
  std::vector<ProposalBudget> Found = read_all(
      Conn, QStringLiteral("SELECT * FROM proposal_budgets WHERE ProposalId = ?"), {qlonglong(ProposalId)}, read_budget);
  if (Found.empty()) return std::nullopt;
  ProposalBudget Budget = std::move(Found.front());
  Budget.Lines = load_lines(Conn, *Budget.Id);
  return Budget;
}

std::int64_t BudgetRepository::save_budget(ProposalBudget& Budget) const {
  const QString Now = now_text();
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  std::optional<std::int64_t> BudgetId = Budget.Id;
  // A budget without an Id takes over the record already stored for its proposal: if proposal 7
  // has budget 3, the save updates 3 instead of inserting a second one.
  if (!BudgetId) {
    db::Statement Row = Conn.prepare(QStringLiteral("SELECT Id FROM proposal_budgets WHERE ProposalId = ?"));
    Row.bind_all({optional_id(Budget.ProposalId)});
    if (Row.step()) BudgetId = Row.integer(QStringLiteral("Id"));
  }
  if (!BudgetId) {
    Conn.run(QStringLiteral("INSERT INTO proposal_budgets (ProposalId, TotalAmount, CurrencyCode, SourceTemplateName, "
                            "CreatedAt, UpdatedAt) VALUES (?, ?, ?, ?, ?, ?)"),
             {optional_id(Budget.ProposalId), Budget.TotalAmount.to_double(), store_access::text_value(Budget.CurrencyCode),
              store_access::text_value(Budget.SourceTemplateName), Budget.CreatedAt.isEmpty() ? Now : Budget.CreatedAt,
              Now});
    BudgetId = Conn.last_insert_rowid();
  } else {
    Conn.run(QStringLiteral("UPDATE proposal_budgets SET TotalAmount = ?, CurrencyCode = ?, SourceTemplateName = ?, "
                            "UpdatedAt = ? WHERE Id = ?"),
             {Budget.TotalAmount.to_double(), store_access::text_value(Budget.CurrencyCode),
              store_access::text_value(Budget.SourceTemplateName), Now, qlonglong(*BudgetId)});
    // Raised before the old lines are deleted; a missing row would otherwise pass unnoticed, as
    // the UPDATE itself succeeds.
    store_access::require_changed_row<BudgetNotFoundError>(
        Conn, QStringLiteral("The budget could not be saved: its stored record was deleted meanwhile. "
                             "Reopen the proposal and enter the budget again."));
    Conn.run(QStringLiteral("DELETE FROM proposal_budget_lines WHERE BudgetId = ?"), {qlonglong(*BudgetId)});
  }
  // First pass: every row without a parent; the new ids are known before any child names them.
  std::map<std::int64_t, std::int64_t> NewIdByLocalId;
  // Runs parallel to Budget.Lines: NewIds[P] is the row id of line P.
  std::vector<std::int64_t> NewIds;
  const QString DefaultTab = QString::fromUtf8(budget::DEFAULT_SECTION_TAB);
  for (std::size_t P = 0; P < Budget.Lines.size(); ++P) {
    const ProposalBudgetLine& Line = *Budget.Lines[P];
    Conn.run(QStringLiteral("INSERT INTO proposal_budget_lines (BudgetId, Name, Amount, Percent, IsLocked, ParentId, "
                            "SectionTab, SortOrder) VALUES (?, ?, ?, ?, ?, NULL, ?, ?)"),
             {qlonglong(*BudgetId), store_access::text_value(Line.Name), Line.Amount.to_double(), Line.Percent,
              store_access::flag_value(Line.IsLocked),
              store_access::text_value(Line.SectionTab.isEmpty() ? DefaultTab : Line.SectionTab), qlonglong(P)});
    NewIds.push_back(Conn.last_insert_rowid());
    // LocalId 0 means no link id, so such a line cannot be named as a parent. If two lines share a
    // LocalId, the later one takes the entry.
    if (Line.LocalId != 0) NewIdByLocalId[Line.LocalId] = NewIds.back();
  }
  // Second pass: the parent links, from the in-memory link ids.
  std::vector<std::optional<std::int64_t>> ParentIds;
  for (std::size_t P = 0; P < Budget.Lines.size(); ++P) {
    const ProposalBudgetLine& Line = *Budget.Lines[P];
    std::optional<std::int64_t> ParentId;
    if (Line.ParentLocalId != 0) {
      // Lines with LocalId 12 and 15, the second under 12, may be stored as rows 40 and 41; the
      // map turns 12 into 40, and row 41 gets ParentId 40. A parent may stand after its child in
      // the list, as all ids are known by now. A ParentLocalId that no line has leaves the row at
      // top level.
      const auto Found = NewIdByLocalId.find(Line.ParentLocalId);
      if (Found != NewIdByLocalId.end()) ParentId = Found->second;
    }
    if (ParentId)
      Conn.run(QStringLiteral("UPDATE proposal_budget_lines SET ParentId = ? WHERE Id = ?"),
               {qlonglong(*ParentId), qlonglong(NewIds[P])});
    // Added even when empty, so that ParentIds keeps the same positions as Budget.Lines.
    ParentIds.push_back(ParentId);
  }
  T.commit();
  Budget.Id = BudgetId;
  // LocalId and ParentLocalId stay as they are, so the links in memory still hold and the next
  // save resolves them again, even though the row ids have changed.
  for (std::size_t P = 0; P < Budget.Lines.size(); ++P) {
    ProposalBudgetLine& Line = *Budget.Lines[P];
    Line.Id = NewIds[P];
    Line.BudgetId = BudgetId;
    Line.SortOrder = int(P);
    Line.ParentId = ParentIds[P];
  }
  return *BudgetId;
}

void BudgetRepository::delete_budget_for_proposal(std::int64_t ProposalId) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  std::optional<std::int64_t> BudgetId;
  {
    // The lines are keyed by budget, not by proposal, so the budget's id has to be found first.
    db::Statement Row = Conn.prepare(QStringLiteral("SELECT Id FROM proposal_budgets WHERE ProposalId = ?"));
    Row.bind_all({qlonglong(ProposalId)});
    if (Row.step()) BudgetId = Row.integer(QStringLiteral("Id"));
  }
  // No stored budget means nothing to delete; the transaction ends without a commit and nothing
  // has been written.
  if (!BudgetId) return;
  Conn.run(QStringLiteral("DELETE FROM proposal_budget_lines WHERE BudgetId = ?"), {qlonglong(*BudgetId)});
  Conn.run(QStringLiteral("DELETE FROM proposal_budgets WHERE Id = ?"), {qlonglong(*BudgetId)});
  T.commit();
}

}  // namespace qz
