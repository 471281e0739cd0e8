// A donor template's section body: guidance left out, label fields, placeholders and empty grids
// filled from the organisation's data, the user's own answers kept, one answer slot per question.
#include <QRegularExpression>

#include "core/locale_service.h"
#include "core/crash_logger.h"
#include "services/import/assembly/document_builder_detail.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/section_map.h"
#include "services/import/plan/template.h"
#include "services/document/proposal_text_format.h"
#include "utils/dates.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_document_builder {
namespace {

using Re = QRegularExpression;

// Keeps the rows in the order given, which the lookups depend on because their first match wins.
// The text is read as UTF-8 since a pattern may hold a character such as the rupee sign.
std::vector<std::pair<Re, QString>> compiled(std::initializer_list<std::pair<const char*, const char*>> Rows) {
  std::vector<std::pair<Re, QString>> Built;
  for (const auto& [Pattern, Key] : Rows) Built.emplace_back(regex::make(QString::fromUtf8(Pattern)), QString::fromUtf8(Key));
  return Built;
}

// Compiled once, on first use. Patterns are matched against a lower-cased label, so they must be
// written in lower case, and narrow ones must stand before wide ones: "registration date" would
// give today's date if the row for "date" came first. Keys starting with "@" are not facts;
// label_value works them out itself.
const std::vector<std::pair<Re, QString>>& LABEL_MAP() {
  static const auto Map = compiled({
      {"name of (?:the )?(?:organi[sz]ation|ngo|applicant|institution)|organi[sz]ation name|applicant name|ngo name",
       "NGOName"},
      {"darpan", "DarpanId"},
      {"registration (?:no|number)|reg\\.? no", "RegistrationNumber"},
      {"registration date|date of registration", "RegistrationDate"},
      {"(?:legal )?status|type of (?:organi[sz]ation|registration)|registered as", "RegistrationType"},
      {"year of (?:establishment|registration)|established|founded", "EstablishedYear"},
      {"\\baddress\\b", "Address"},
      {"e-?mail", "Email"},
      {"phone|mobile|telephone|contact (?:no|number)", "Phone"},
      {"website|web site|url", "Website"},
      {"project title|title of (?:the )?project|name of (?:the )?project", "@title"},
      {"amount requested|grant amount|requested amount|amount sought|budget requested", "GrantCall.MaxFunding"},
      {"donor|funding agency|submitted to", "GrantCall.DonorName"},
      {"contact person|authori[sz]ed (?:signatory|person)|name of (?:the )?(?:head|chief functionary|ceo|director)",
       "@signatory"},
      {"designation", "@signatory_role"},
      {"\\bstate\\b", "State"},
      {"district", "Districts"},
      {"annual (?:budget|turnover)", "AnnualBudget"},
      {"\\bdate\\b", "@today"},
      {"\\bpan\\b", "@cert:PAN"},
      {"12a", "@cert:12A"},
      {"80g", "@cert:80G"},
      {"fcra", "@cert:FCRA"},
      {"csr", "@cert:CSR-1"},
      {"focus areas?|thematic area|sector", "FocusAreas"},
      {"mission", "Mission"},
      {"vision", "VisionValues"},
  });
  return Map;
}

// Turns a column heading into the kind of data it holds. Order matters here too: "Baseline"
// contains "line" and "Timeline" does as well, so the rows for baseline and period must stay above
// the budget head row.
const std::vector<std::pair<Re, QString>>& GRID_COLUMN_MAP() {
  static const auto Map = compiled({
      {"activit|task|milestone", "activity"},
      {"month|quarter|year|timeline|period|when", "period"},
      {"responsib|who|owner|person", "owner"},
      {"name", "name"},
      {"role|designation|position", "role"},
      {"baseline", "baseline"},
      {"budget head|head|item|category|line", "budget head"},
      {"amount|cost|total|inr|\u20B9|rs", "amount"},
      {"indicator", "indicator"},
      {"target", "target"},
  });
  return Map;
}

// Lets label_value report an empty fact as no value, so callers have one case to test.
std::optional<QString> non_empty(const QString& Text) { return Text.isEmpty() ? std::nullopt : std::optional(Text); }

// The static lives inside the function and is returned by reference, so set_money_formatter and
// format_money work on the same object. It starts empty, which means the locale's format is used.
std::function<QString(double)>& money_formatter() {
  static std::function<QString(double)> Formatter;
  return Formatter;
}

using GridRecord = std::vector<std::pair<QString, QString>>;

// The writer's answer in Block as the source rendered it, one HTML text a paragraph: every item
// of a list that holds text, not only its first; empty when nothing in it holds text.
QStringList answer_html(const BodyItem& Block) {
  // A list takes precedence over Html. A block with neither yields one empty text, which the next
  // line removes, so the caller sees an empty list.
  QStringList Answers = Block.ListHtml ? *Block.ListHtml : QStringList{Block.Html.value_or(QString())};
  Answers.removeIf([](const QString& Html) { return Html.isEmpty(); });
  return Answers;
}

}  // namespace

// The keywords are a ranking and form the outer loop, so rank beats position in the team: with a
// President listed first and a Director second, the Director is returned. The match is by
// substring, so "Deputy Director" counts as well. Without a match both values are empty.
std::pair<QString, QString> signatory(const std::optional<NGOProfile>& Profile) {
  if (!Profile) return {};
  static const char* Keywords[] = {"director", "secretary", "chairperson", "chairman", "president", "ceo"};
  for (const char* Keyword : Keywords)
    for (const TeamMember& Member : Profile->TeamMembers)
      if (!Member.Name.isEmpty() && Member.Role.toLower().contains(QLatin1String(Keyword))) return {Member.Name, Member.Role};
  return {};
}

// The first pattern that matches settles the answer. If its value is not known the result is
// nullopt, and later patterns are not tried.
std::optional<QString> label_value(const QString& Label, const BuildContext& Context) {
  const QString Lower = Label.toLower();
  for (const auto& [Pattern, Key] : LABEL_MAP()) {
    if (!Pattern.match(Lower).hasMatch()) continue;
    if (Key == u"@title") {
      if (auto Title = non_empty(detail::fact(Context.Facts, QStringLiteral("GrantCall.Title")))) return Title;
      return non_empty(Context.ProposalTitle);
    }
    if (Key == u"@today")
      return dates::strftime(Context.Today, Context.IsDayFirst ? QStringLiteral("%d/%m/%Y") : QStringLiteral("%m/%d/%Y"));
    if (Key == u"@signatory") return non_empty(signatory(Context.NgoProfile).first);
    if (Key == u"@signatory_role") return non_empty(signatory(Context.NgoProfile).second);
    if (Key.startsWith(u"@cert:")) {
      // "@cert:CSR-1" gives "CSR-1", which is compared with the certificate's type exactly, case
      // included.
      const QString Type = Key.mid(Key.indexOf(u':') + 1);
      if (!Context.NgoProfile) return std::nullopt;
      // A certificate without a number is passed over, so a later one of the same type can still
      // answer.
      for (const LegalCertificate& Cert : Context.NgoProfile->LegalCertificates)
        if (Cert.CertType == Type && !Cert.Number.isEmpty()) return Cert.Number;
      return std::nullopt;
    }
    return non_empty(detail::fact(Context.Facts, Key));
  }
  return std::nullopt;
}

// An exception from the formatter or the locale service is logged and replaced by a grouped number
// without decimals, so one amount that cannot be formatted does not stop the whole section.
QString format_money(double Amount) {
  try {
    if (money_formatter()) return money_formatter()(Amount);
    return LocaleService::instance().format_currency(Amount);
  } catch (...) {
    log_current_exception(QStringLiteral("import_document_builder_template: format_money"));
    return numbers::format_grouped_fixed(Amount, 0);
  }
}

// Applies to every later format_money call in the process. Passing an empty function brings the
// locale's format back.
void set_money_formatter(std::function<QString(double)> Formatter) { money_formatter() = std::move(Formatter); }

// Reads the kind of each column from the first row, picks one source of records (team, budget or
// impact metrics) and writes a row for each record. The flag is false, and the shell comes back
// unchanged, when no source fits or the source holds nothing.
std::pair<TableShell, bool> fill_empty_grid(const TableShell& Shell, const BuildContext& Context) {
  QStringList Kinds;
  if (!Shell.Rows.empty())
    for (const QString& Cell : Shell.Rows.front()) {
      QString Kind;
      for (const auto& [Pattern, Name] : GRID_COLUMN_MAP())
        if (Pattern.match(Cell.toLower()).hasMatch()) {
          Kind = Name;
          break;
        }
      // An unrecognised heading still adds an empty kind, so that Kinds lines up with the columns.
      Kinds << Kind;
    }
  const auto Has = [&Kinds](const char* Kind) { return Kinds.contains(QLatin1String(Kind)); };
  std::vector<GridRecord> Records;
  // A name column alone means people, but beside an amount it does not: "Name | Amount" goes on to
  // the budget branch.
  if (Has("role") || (Has("name") && !Has("amount"))) {
    if (Context.NgoProfile)
      for (const TeamMember& Member : Context.NgoProfile->TeamMembers)
        if (!Member.Name.isEmpty())
          Records.push_back({{QStringLiteral("name"), Member.Name}, {QStringLiteral("role"), Member.Role},
                             {QStringLiteral("owner"), Member.Name}});
  } else if (Has("budget head") || Has("amount")) {
    if (Context.Budget)
      for (const BudgetLinePtr& Line : Context.Budget->top_level_lines())
        if (!Line->Name.isEmpty())
          Records.push_back(
              {{QStringLiteral("budget head"), Line->Name}, {QStringLiteral("amount"), format_money(Line->Amount.to_double())}});
  } else if (Has("indicator")) {
    if (Context.NgoProfile)
      for (const ImpactMetric& Metric : Context.NgoProfile->ImpactMetrics)
        if (!Metric.Label.isEmpty())
          Records.push_back({{QStringLiteral("indicator"), Metric.Label}, {QStringLiteral("baseline"), Metric.Value}});
  }
  if (Records.empty()) return {Shell, false};
  TableShell Filled;
  // The first row exists at this point, since records are collected only after one of its headings
  // was recognised.
  Filled.Rows.push_back(Shell.Rows.front());
  for (const GridRecord& Record : Records) {
    QStringList Row;
    for (const QString& Kind : Kinds) {
      QString Cell;
      // A column with no kind, or with a kind the record lacks, stays blank for the user to fill.
      for (const auto& [K, V] : Record)
        if (!Kind.isEmpty() && K == Kind) Cell = V;
      Row << Cell;
    }
    Filled.Rows.push_back(Row);
  }
  // Keeps the grid at least as long as it was. Six rows with three records leave 6 - 1 - 3 = 2
  // blank rows; with eight records the number is held at 0 and the grid grows.
  const int Empty = std::max(0, int(Shell.Rows.size()) - 1 - int(Records.size()));
  for (int I = 0; I < Empty; ++I) Filled.Rows.push_back(QStringList(QVector<QString>(Kinds.size())));
  Filled.HasHeaderRow = true;
  Filled.ColumnWidths = Shell.ColumnWidths;
  Filled.ColumnAligns = Shell.ColumnAligns;
  Filled.IsEmptyGrid = false;
  return {Filled, true};
}

}  // namespace qz::import_document_builder

namespace qz::import_document_builder::detail {

// Rewrites the line as label and value. Whatever followed the colon in the template, such as a row
// of dots, is dropped. An unknown label keeps an empty place after its colon and is recorded under
// SourceId.
QString fill_label_field(const BodyItem& Item, const BuildContext& Context, const QString& SourceId,
                         BuildResult& Result) {
  const QString Text = Item.Text.value_or(QString());
  static const Re Colon = regex::make(QStringLiteral("[:\uFF1A]"));
  const qsizetype At = Text.indexOf(Colon);
  // Without a colon the whole text is the label. The pattern also accepts the full-width colon.
  const QString Label = text::strip(At < 0 ? Text : Text.left(At));
  const auto Value = label_value(Label, Context);
  if (!Value) {
    entry(Result.UnresolvedLabels, Result.Positions.UnresolvedLabels, SourceId) << Label;
    return p(Label + QStringLiteral(": "), Item.Style, Item.Align);
  }
  return p(Label + QStringLiteral(": ") + *Value, Item.Style, Item.Align);
}

// Works in two stages: the template's blocks in their order, then whatever the plan item's action
// adds after them. A block that fits no branch of the loop, such as plain text without a role,
// writes nothing.
QString template_body(const OutlineNode& Node, PlanItem& Item, const BuildContext& Context, BuildResult& Result) {
  using namespace import_template;
  // Called for its side effect: the section gets an entry in Result.Slots even if no slot is added
  // to it.
  entry(Result.Slots, Result.Positions.Slots, Node.Id);
  QString Out;
  const BodyItem* FirstAnswer = nullptr;
  for (const BodyItem& Block : Node.Body) {
    const QString& Role = Block.TemplateRole;
    // Remembered for its style alone, which the slot for the generated text takes over below.
    if (Role == QLatin1String(ROLE_ANSWER) && !FirstAnswer) FirstAnswer = &Block;
    if (Role == QLatin1String(ROLE_GUIDANCE)) continue;
    if (Role == QLatin1String(ROLE_LABEL_FIELD)) {
      Out += fill_label_field(Block, Context, Node.Id, Result);
    } else if (Role == QLatin1String(ROLE_PLACEHOLDER)) {
      static const Re Named =
          regex::make(QStringLiteral("\\[(?:insert )?(?:name|date|organi|project|amount)"), Re::CaseInsensitiveOption);
      const QString Text = Block.Text.value_or(QString());
      // What remains outside the placeholder. If nothing remains and the brackets name nothing
      // familiar, the block is dropped; "[insert date]" passes the second test.
      const QString Label =
          text::strip(regex::replace(PLACEHOLDER_PATTERN(), Text, QString()), QStringLiteral(" :-\u2013[]<>"));
      if (Label.isEmpty() && !Named.match(Text).hasMatch()) continue;
      // Looks up the whole text and not Label, so words inside the brackets count. Only the first
      // placeholder is replaced, and with no value found the paragraph is left out.
      if (const auto Value = label_value(Text, Context))
        Out += p(regex::replace(PLACEHOLDER_PATTERN(), Text, *Value, 1), Block.Style, Block.Align);
    } else if (Role == QLatin1String(ROLE_EMPTY_TABLE) && Block.Shell) {
      const auto [Grid, IsFilled] = fill_empty_grid(*Block.Shell, Context);
      Out += shell(Grid);
      if (!IsFilled) Item.Notes << QStringLiteral("Table left for you to fill");
    } else if (Block.Kind == u"image") {
      Out += original_block_html(Context, Block.BlockIndex);
    } else if (const QStringList Answers = answer_html(Block);
               Role == QLatin1String(ROLE_ANSWER) && !Answers.isEmpty()) {
      // The answer is already markup and goes in unescaped, or its formatting would show as tags.
      // The style sits inside an attribute, so it is escaped.
      for (const QString& Answer : Answers)
        Out += QStringLiteral("<p style=\"") + proposal_text_format::PARAGRAPH_STYLE() + attr(Block.Style) +
               QStringLiteral("\">") + Answer + QStringLiteral("</p>");
    } else if (Block.Kind == u"table" && Block.Shell) {
      Out += shell(*Block.Shell);
    }
  }
  // One slot serves the whole section and stands after all the kept blocks. Its anchor and
  // SlotInfo must agree on the index, here -1.
  if (Item.Action == QLatin1String(import_plan::ACTION_FILL_AI)) {
    const Requirement* Wanted = find_requirement(Context.Requirements, Node.Id);
    // Without a requirement for this section, or with another format, the slot is a paragraph.
    const QString Kind = Wanted && Wanted->Format == u"bullets" ? QStringLiteral("bullet") : QStringLiteral("paragraph");
    const QString Anchor = slot_anchor(Node.Id, -1);
    entry(Result.Slots, Result.Positions.Slots, Node.Id).push_back(SlotInfo{Anchor, Node.Id, -1, Kind});
    const QString Style = FirstAnswer ? FirstAnswer->Style : QString();
    if (Kind == u"bullet") {
      BodyItem Bullet;
      Bullet.Kind = QStringLiteral("bullet");
      Bullet.Style = Style;
      Out += slot_list(Bullet, Anchor);
    } else {
      Out += p(QString(), Style, QString(), Anchor);
    }
  } else if (Item.Action == QLatin1String(import_plan::ACTION_FILL_TEMPLATE) && Item.OrgKey &&
             *Item.OrgKey != QLatin1String(import_section_map::UNMATCHED_KEY)) {
    // The organisation's own records follow the template's blocks. An item whose key is the
    // unmatched one is left with the blocks alone.
    Out += render_template_section(Item, Context, Result);
  }
  return Out;
}

}  // namespace qz::import_document_builder::detail
