#pragma once

#include <QString>
#include <QStringList>
#include <QTextBlock>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "models/proposal_template.h"
#include "services/visuals/document_visuals.h"
#include "services/document/contents_table.h"

#include <QDate>

#include <memory>

class QTextCursor;
class QTextDocument;

namespace qz {
struct GrantCall;
struct NGOProfile;
struct ProposalBudget;
struct ThemeDefinition;
class VisualStore;
}  // namespace qz

namespace qz {

// One new proposal built from a template.
struct TemplateBuild {
  QString Html;
  QStringList CustomSectionNames;
  QString HeaderText;
  QString FooterText;
  // Every section's heading text in template order, unescaped.
  QStringList SectionHeadings;
  int VisualCount = 0;
  int SampleVisualCount = 0;
};

// Draws the visuals of one build (or one template application) through one store, each from a
// seed that is the same for the same template and organisation, handing out at most three
// profile photographs, each once. Counts what it drew. Serves one build only.
class VisualBuilder {
 public:
  VisualBuilder(const ProposalTemplate& Template, const NGOProfile& Profile, const GrantCall* GrantCall_,
                const ThemeDefinition& Theme, const ProposalBudget* Budget = nullptr,
                const VisualStore* Store = nullptr);
  VisualBuilder(const VisualBuilder&) = delete;
  VisualBuilder& operator=(const VisualBuilder&) = delete;
  ~VisualBuilder();

  // The picture paragraph of one visual of Kind, seed = base seed + Offset; "" (nothing drawn,
  // nothing counted) when the kind yields no visual. A store that cannot write throws.
  QString html(const QString& Kind, int Offset);

  const VisualStore& store() const { return *store_; }
  std::int64_t base_seed() const { return seed_; }
  const QStringList& photos() const { return photos_; }
  int VisualCount = 0;
  int SampleVisualCount = 0;

 private:
  std::unique_ptr<VisualStore> own_store_;
  const VisualStore* store_;
  const ThemeDefinition& theme_;
  const NGOProfile& profile_;
  const GrantCall* grant_call_;
  const ProposalBudget* budget_;
  std::int64_t seed_ = 0;
  QStringList photos_;
};

}  // namespace qz

// The template proposal builder: a whole new proposal document from one catalogue template (a
// short cover, one Contents page, numbered sections with editor-only guide lines and visuals),
// the pieces that applying a template reuses and the data behind every template visual (the
// Contents table with its page-number pass is services/document/contents_table.h, which the page
// layout runs too). Nothing is invented: a missing fact is a bracketed placeholder, a chart
// without real data is drawn from rows flagged as sample, or left out.
namespace qz::template_document {

// Grey of the guide line, of the cover's labels and of the funder-format note.
inline constexpr const char* GUIDE_COLOR = "#6b7280";
// Style of a heading that opens a new page.
inline constexpr const char* PAGE_BREAK_STYLE = "page-break-before:always;";
// The most profile photographs one proposal's visuals use.
inline constexpr int MAX_PHOTOS_PER_PROPOSAL = 3;
// The guide line's text: the guide prefix, " — " and the section's guidance in place of {Text}.
const QString& GUIDE_TEMPLATE();
// The sample budget breakdown: (category, percent of the total), summing to 100.
const std::vector<std::pair<QString, int>>& SAMPLE_BUDGET_SHARES();

// The sum of the code points of Text (not of its UTF-16 units).
std::int64_t code_point_sum(const QString& Text);
// The record behind one visual of Kind, or nothing for a kind without data (funding, milestones)
// or an unknown kind. A photo visual takes the first path off Photos (an empty path when none).
std::optional<VisualSpec> build_visual_spec(const QString& Kind, std::int64_t Seed, const NGOProfile& Profile,
                                            const GrantCall* GrantCall_, const ProposalBudget* Budget = nullptr,
                                            QStringList* Photos = nullptr);

// The inside of the builder, shared with the section visuals (the photo list) and the tests.
namespace detail {
// Gallery photos, then success-story photos, then the cover photo: non-empty, first occurrence
// kept, existing files only.
QStringList profile_photos(const NGOProfile& Profile);
// (name, plain amount) of each top-level budget line with a name and a positive amount.
QList<QStringList> budget_rows(const ProposalBudget* Budget);
// Fixed two decimals, trailing zeros and then a trailing point stripped: 12.5, 4860000, 0.
QString amount_text(double Value);
// The second half of the cover kicker: the funder's short name, a sector, or "".
QString category_word(const ProposalTemplate& Template);
}  // namespace detail

// The whole new proposal: cover, Contents heading and table, band picture, then every section.
// Today defaults to the current date. A visual that cannot be stored throws; nothing partial.
TemplateBuild build_template_proposal(const ProposalTemplate& Template, const NGOProfile& Profile,
                                      const GrantCall* GrantCall_, const ThemeDefinition& Theme, const QString& Title,
                                      const ProposalBudget* Budget = nullptr, const VisualStore* Store = nullptr,
                                      std::optional<QDate> Today = std::nullopt);
// The cover: art, kicker, title, the four details and (funder formats) the format note. It has
// no page break of its own.
QString cover_html(const ProposalTemplate& Template, const NGOProfile& Profile, const GrantCall* GrantCall_,
                   const ThemeDefinition& Theme, const QString& Title, VisualBuilder& Visuals,
                   std::optional<QDate> Today = std::nullopt);
// What stands under a section's heading: the guide line, then its visuals.
QString section_body_html(const TemplateSection& Section, int Index, VisualBuilder& Visuals);
// "3. Heading", or with funder numbering "A2 Heading" (the bare heading when the section has no
// number of its own). Unescaped.
QString section_heading_text(const ProposalTemplate& Template, int Index, const TemplateSection& Section);
// The template's sections that are not standard sections or sub-sections, once each.
QStringList custom_section_names(const ProposalTemplate& Template);
// The instruction for the writing model for SectionName, or "" when the template has no such
// section.
QString section_guidance(const ProposalTemplate& Template, const QString& SectionName);
// (header, footer) with their {title} and {donor} tokens.
std::pair<QString, QString> default_header_footer(const NGOProfile& Profile, const GrantCall* GrantCall_);

}  // namespace qz::template_document
