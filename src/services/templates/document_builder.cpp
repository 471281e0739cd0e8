// The template proposal builder: the cover, the section bodies and headings, the custom names,
// the writing model's instruction and the default header and footer.
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "services/document/proposal_sections.h"
#include "services/document/proposal_text_format.h"
#include "services/templates/document.h"
#include "utils/dates.h"
#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::template_document {
namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// Pieces joined by one line feed, empty pieces left out.
QString join_parts(const QStringList& Parts) {
  QStringList Kept;
  for (const QString& Part : Parts) {
    if (!Part.isEmpty()) Kept.append(Part);
  }
  return Kept.join(QLatin1Char('\n'));
}

// A palette with no entry at Index gives an empty string, so a theme with a short palette yields a
// style without a colour value and not an out-of-range read. Index must not be negative, as just
// the upper bound is tested.
QString palette_entry(const ThemeDefinition& Theme, int Index) {
  return Index < Theme.VisualPalette.size() ? Theme.VisualPalette[Index] : QString();
}

// Label and Value are escaped here, so callers pass plain text. The cell is half the table's
// width, which is why cover_html puts two in each row.
QString detail_cell(const QString& Label, const QString& Value) {
  return u8("<td width=\"50%\" style=\"padding:4px 10px 6px 0px;\"><p style=\"margin:0px;\"><span style=\"font-size:8pt; "
            "color:") +
         u8(GUIDE_COLOR) + u8(";\">") + html::escape(Label) +
         u8("</span></p><p style=\"margin:0px;\"><span style=\"font-weight:700;\">") + html::escape(Value) +
         u8("</span></p></td>");
}

// Sub-section names count as well as main ones, so a template heading that equals a standard
// sub-section is not listed as custom.
bool is_standard_section_name(const QString& Text) {
  for (const SectionDefinition& Standard : proposal::STANDARD_SECTIONS()) {
    if (proposal_sections::is_same_section(Text, Standard.Name)) return true;
    for (const QString& Sub : Standard.SubSections) {
      if (proposal_sections::is_same_section(Text, Sub)) return true;
    }
  }
  return false;
}

}  // namespace

// Built on the first call and shared afterwards. The {Text} mark stays in it; section_body_html
// fills the mark in a copy.
const QString& GUIDE_TEMPLATE() {
  static const QString Template = proposal_text_format::TEMPLATE_GUIDE_PREFIX() + u8(" \u2014 {Text}");
  return Template;
}

// Index counts from 1 and matters only without funder numbering: Index 3 with heading "Budget"
// gives "3. Budget". With funder numbering, number "A1" gives "A1 Budget" and an empty number
// gives the bare heading. The locator builds the same text to find a section again, so a change of
// format here also changes which headings it recognises.
QString section_heading_text(const ProposalTemplate& Template, int Index, const TemplateSection& Section) {
  if (Template.HasFunderNumbering()) {
    if (Section.Number.isEmpty()) return Section.Heading;
    return text::strip(Section.Number + QLatin1Char(' ') + Section.Heading);
  }
  return QString::number(Index) + u8(". ") + Section.Heading;
}

// Gives the second half of the cover's kicker, or an empty string when neither case applies. A
// funder format without a funder name falls through to the category test.
QString detail::category_word(const ProposalTemplate& Template) {
  if (Template.IsFunderFormat() && !Template.Funder.isEmpty()) {
    // Cuts at the first bracket or comma together with the white space before it: "Example Fund
    // (EF), Region" becomes "Example Fund".
    static const QRegularExpression Cut = regex::make(regex::WS.toString() + u8("*[(,]"));
    return regex::split(Cut, Template.Funder).value(0);
  }
  if (Template.Category == QLatin1String("G")) {
    // Takes the closing word off the name: "Health Proposal" becomes "Health". A name that does
    // not end in that word is returned whole.
    static const QRegularExpression Suffix = regex::make(regex::WS.toString() + u8("+Proposal$"));
    return regex::replace(Suffix, Template.Name, QString(), 1);
  }
  return QString();
}

QString cover_html(const ProposalTemplate& Template, const NGOProfile& Profile, const GrantCall* GrantCall_,
                   const ThemeDefinition& Theme, const QString& Title, VisualBuilder& Visuals,
                   std::optional<QDate> Today) {
  // Passing Today fixes the printed month, which makes the result repeatable; without it the
  // system date is used.
  const QDate Date = Today.value_or(QDate::currentDate());
  const QString Accent = palette_entry(Theme, 0);
  const QString Deep = palette_entry(Theme, 1);
  // A missing call and a call with an empty field are treated alike: both end in a bracketed
  // placeholder, so no cell of the details table is blank.
  QString Donor = GrantCall_ != nullptr ? GrantCall_->DonorName : QString();
  if (Donor.isEmpty()) Donor = u8("[Funder name]");
  QString Amount = GrantCall_ != nullptr ? GrantCall_->MaxFunding : QString();
  if (Amount.isEmpty()) Amount = u8("[Amount requested]");
  QString NgoName = Profile.NGOName;
  if (NgoName.isEmpty()) NgoName = u8("[Organisation name]");
  QStringList KickerParts;
  if (!Template.Kicker.isEmpty()) KickerParts.append(Template.Kicker);
  const QString Word = detail::category_word(Template);
  if (!Word.isEmpty()) KickerParts.append(Word);
  // The upper case is applied after joining: "Concept note" and "Health" become "CONCEPT NOTE ·
  // HEALTH". The separator appears only when both pieces are present.
  const QString Kicker = KickerParts.join(u8(" \u00b7 ")).toUpper();

  QStringList Parts;
  Parts.append(Visuals.html(QString(proposal_template::VISUAL_COVER_ART), 0));
  Parts.append(u8("<p style=\"margin-top:14px;\"><span style=\"font-size:9pt; font-weight:700; color:") + Accent +
               u8(";\">") + html::escape(Kicker) + u8("</span></p>"));
  Parts.append(u8("<p style=\"margin-top:4px; margin-bottom:12px;\"><span style=\"font-size:24pt; font-weight:700; "
                  "color:") +
               Deep + u8(";\">") + html::escape(Title) + u8("</span></p>"));
  Parts.append(u8("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\"><tr>") +
               detail_cell(u8("Submitted to"), Donor) + detail_cell(u8("Submitted by"), NgoName) + u8("</tr><tr>") +
               detail_cell(u8("Amount requested"), Amount) +
               detail_cell(u8("Date"), dates::strftime(Date, u8("%B %Y"))) + u8("</tr></table>"));
  // Names the funder in full, unlike the kicker, which uses the shortened form.
  if (Template.IsFunderFormat() && !Template.Funder.isEmpty()) {
    Parts.append(u8("<p style=\"margin-top:10px;\"><span style=\"font-size:8pt; color:") + u8(GUIDE_COLOR) +
                 u8(";\">Prepared in the ") + html::escape(Template.Funder) + u8(" format</span></p>"));
  }
  return join_parts(Parts);
}

QString section_body_html(const TemplateSection& Section, int Index, VisualBuilder& Visuals) {
  QString Guide = Section.Guidance;
  // Without guidance the heading itself makes the prompt: "Budget" gives "write the budget here,
  // or select it in Sections...".
  if (Guide.isEmpty()) {
    Guide = u8("write the ") + Section.Heading.toLower() + u8(" here, or select it in Sections and click \u26a1 Generate");
  }
  // A copy, because GUIDE_TEMPLATE returns the shared string. Escaping comes after the
  // replacement, so a "<" in the guidance is shown as text and not read as markup.
  QString GuideText = GUIDE_TEMPLATE();
  GuideText.replace(u8("{Text}"), Guide);
  QStringList Parts{u8("<p><span style=\"color:") + u8(GUIDE_COLOR) + u8("; font-style:italic;\">") +
                    html::escape(GuideText) + u8("</span></p>")};
  // The offset varies the seed from one visual to the next: the second visual of section 3 gets
  // 31. Offsets stay distinct for up to ten visuals in a section, and they start at 10, clear of
  // the 0 and 1 used for the cover and band art.
  for (qsizetype K = 0; K < Section.Visuals.size(); ++K) {
    Parts.append(Visuals.html(Section.Visuals[K], Index * 10 + static_cast<int>(K)));
  }
  return join_parts(Parts);
}

// The standard test looks at the heading as it will appear, number included. The name kept is that
// whole heading with funder numbering and the bare heading otherwise. Of several names for the
// same section, the first in template order stays.
QStringList custom_section_names(const ProposalTemplate& Template) {
  QStringList Names;
  for (qsizetype I = 0; I < Template.Sections.size(); ++I) {
    const TemplateSection& Section = Template.Sections[I];
    const QString Heading = section_heading_text(Template, static_cast<int>(I) + 1, Section);
    if (is_standard_section_name(Heading)) continue;
    const QString Name = Template.HasFunderNumbering() ? Heading : Section.Heading;
    bool IsKnown = false;
    for (const QString& Other : Names) IsKnown = IsKnown || proposal_sections::is_same_section(Name, Other);
    if (!IsKnown) Names.append(Name);
  }
  return Names;
}

// Accepts the section's numbered or bare name and takes the first match. An unknown section gives
// an empty string, while a known one without guidance still gets the sentence about the format.
QString section_guidance(const ProposalTemplate& Template, const QString& SectionName) {
  // Points into Template.Sections, so it holds only as long as that list is unchanged.
  const TemplateSection* Match = nullptr;
  for (qsizetype I = 0; I < Template.Sections.size() && Match == nullptr; ++I) {
    const TemplateSection& Section = Template.Sections[I];
    if (proposal_sections::is_same_section(SectionName,
                                           section_heading_text(Template, static_cast<int>(I) + 1, Section)) ||
        proposal_sections::is_same_section(SectionName, Section.Heading)) {
      Match = &Section;
    }
  }
  if (Match == nullptr) return QString();
  QString First = u8("This proposal follows the \"") + Template.Name + u8("\" format");
  if (!Template.Funder.isEmpty()) First += u8(" (") + Template.Funder + u8(")");
  QStringList Sentences{First + u8(".")};
  if (!Match->Guidance.isEmpty()) {
    Sentences.append(u8("The \"") + Match->Heading + u8("\" section must cover: ") + Match->Guidance + u8("."));
  }
  return Sentences.join(QLatin1Char(' '));
}

// {title} and {donor} stay in the text as marks. The donor's name only decides whether the footer
// mentions a donor at all, and a name made of white space counts as missing. The tab keeps the
// organisation's name apart from the title.
std::pair<QString, QString> default_header_footer(const NGOProfile& Profile, const GrantCall* GrantCall_) {
  const QString Left = text::strip(Profile.NGOName);
  const QString Header = Left.isEmpty() ? u8("{title}") : Left + QLatin1Char('\t') + u8("{title}");
  const QString Donor = GrantCall_ != nullptr ? text::strip(GrantCall_->DonorName) : QString();
  const QString Footer = Donor.isEmpty() ? u8("Confidential") : u8("Prepared for {donor} \u00b7 Confidential");
  return {Header, Footer};
}

TemplateBuild build_template_proposal(const ProposalTemplate& Template, const NGOProfile& Profile,
                                      const GrantCall* GrantCall_, const ThemeDefinition& Theme, const QString& Title,
                                      const ProposalBudget* Budget, const VisualStore* Store,
                                      std::optional<QDate> Today) {
  // One builder serves the whole proposal: its photo queue and its counters run on from the cover
  // to the last section.
  VisualBuilder Visuals(Template, Profile, GrantCall_, Theme, Budget, Store);
  TemplateBuild Build;
  QStringList Parts{cover_html(Template, Profile, GrantCall_, Theme, Title, Visuals, Today)};
  // Headings are gathered before any section is written, because the contents table stands ahead
  // of the sections and needs them all. They are kept unescaped and escaped where the h1 is
  // written.
  for (qsizetype I = 0; I < Template.Sections.size(); ++I) {
    Build.SectionHeadings.append(section_heading_text(Template, static_cast<int>(I) + 1, Template.Sections[I]));
  }
  Parts.append(u8("<h1 style=\"") + u8(PAGE_BREAK_STYLE) + u8("\">") + u8(CONTENTS_HEADING) + u8("</h1>"));
  Parts.append(contents_table_html(Build.SectionHeadings));
  Parts.append(Visuals.html(QString(proposal_template::VISUAL_BAND_ART), 1));
  for (qsizetype I = 0; I < Template.Sections.size(); ++I) {
    // Just the first section opens a new page, which parts the body from the contents; later
    // sections follow on.
    const QString Style = I == 0 ? u8(" style=\"") + u8(PAGE_BREAK_STYLE) + u8("\"") : QString();
    Parts.append(u8("<h1") + Style + u8(">") + html::escape(Build.SectionHeadings[I]) + u8("</h1>"));
    Parts.append(section_body_html(Template.Sections[I], static_cast<int>(I) + 1, Visuals));
  }
  Build.Html = join_parts(Parts);
  // The counters are complete only now, after the last visual has been drawn.
  Build.VisualCount = Visuals.VisualCount;
  Build.SampleVisualCount = Visuals.SampleVisualCount;
  Build.CustomSectionNames = custom_section_names(Template);
  std::tie(Build.HeaderText, Build.FooterText) = default_header_footer(Profile, GrantCall_);
  return Build;
}

}  // namespace qz::template_document
