// The twelve dialog cards: their read-only summaries, the Edit link and the one cycle that opens
// a card's dialog, applies what it returns, stores the profile and redraws.
#include "screens/ngo_profile/ngo_profile_screen.h"

#include "core/crash_logger.h"
#include "core/font_manager.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/calls/sdg_mapping.h"
#include "utils/record_assign.h"
#include "widgets/plain_flow_layout.h"
#include "utils/html.h"
#include "utils/text.h"
#include "widgets/prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace qz {
namespace {

using ngo_profile_dialogs::CardDialog;
using widgets_common::make_button;
using widgets_common::make_chip_label;

// Each build method reads the shared profile_, condenses it into one or two lines or rows of
// chips, and returns a ProfileCard with body, Edit link and completeness state set. The builders
// change nothing in the profile; the one place here that does is open_dialog_card, which an Edit
// link reaches with the card's CardDialog value. It works on a copy of profile_, swaps that in
// once every returned value has been applied, and then calls persist_and_refresh. Footer and
// completeness are decided separately on most cards, so a card can carry a footer while it is
// still incomplete.
QString kit_colour(const char* Key) { return widgets_common::PALETTE().at(QString::fromLatin1(Key)); }
QString colour(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }
int small_px() { return font_manager::FONTS().at(QStringLiteral("small")); }
using text::is_blank;
const QString DOT = QStringLiteral(" · ");

// Profile text is shown as plain text, so characters such as < or & typed by a user appear as they
// are instead of being read as markup. The label is returned without a parent, so the caller has
// to place it in a card or layout.
QLabel* summary_label(const QString& Text, bool IsWrapped = true) {
  auto* Label = new QLabel(Text);
  Label->setTextFormat(Qt::PlainText);
  Label->setWordWrap(IsWrapped);
  return Label;
}

// Up to two words' first letters, upper-cased; "?" for a name without words.
QString initials_of(const QString& Name) {
  // For example, "green valley trust" splits into three words, the first two are used, and the
  // result is "GV". Taking mid(0, 2) also works for a single word, which then gives one letter.
  const QStringList Words = text::split(Name);
  if (Words.isEmpty()) return QStringLiteral("?");
  QString Initials;
  for (const QString& Word : Words.mid(0, 2)) Initials += text::upper_first(text::cut(Word, 1));
  return Initials;
}

// One chip per value, wrapping as the width requires.
QWidget* chips_row(const QStringList& Values, const QString& Kind = QStringLiteral("default")) {
  auto* Container = new QWidget();
  auto* Layout = new plain_flow::FlowLayout(Container, 0, 4);
  for (const QString& Value : Values) {
    QLabel* Chip = make_chip_label(Value, Kind);
    // QLabel guesses the format by default, so a value that looks like HTML would be rendered as
    // such without this.
    Chip->setTextFormat(Qt::PlainText);
    Layout->addWidget(Chip);
  }
  return Container;
}

}  // namespace

// ---- the dialog cycle ----

void NGOProfileScreen::add_dialog_edit_button(ProfileCard* Card, CardDialog DialogClass) {
  // Connects a card to the dialog cycle. The lambda captures DialogClass by value because it runs
  // long after this call has returned, and passing this as context ends the connection when the
  // screen is destroyed.
  QPushButton* EditButton = make_button(QStringLiteral("✏️ Edit"), QStringLiteral("link"));
  // Until a card's editor exists its link stays visible but cannot be pressed.
  EditButton->setEnabled(ngo_profile_dialogs::has_card_dialog(DialogClass));
  qz::connect(EditButton, &QPushButton::clicked, this, [this, DialogClass] { open_dialog_card(DialogClass); });
  Card->set_header_actions({EditButton});
}

// Runs one edit from start to finish. The dialog is built from the current profile_, and a missing
// dialog or any result other than Accepted returns before anything has changed. The profile is
// replaced and stored only on the path where every step succeeded.
void NGOProfileScreen::open_dialog_card(CardDialog DialogClass) {
  std::unique_ptr<QDialog> Dialog = ngo_profile_dialogs::make_card_dialog(DialogClass, profile_, this);
  if (!Dialog) return;
  if (prompter::current().exec_dialog(*Dialog) != QDialog::Accepted) return;
  // The values must be read out while the dialog still exists, because the reset below destroys
  // it. Destroying it here also means it is gone before a warning is shown or the screen is
  // redrawn.
  const json_text::Json Values = ngo_profile_dialogs::card_dialog_values(*Dialog);
  Dialog.reset();
  // A value that names no profile field, or does not fit it, saves nothing.
  NGOProfile Changed = profile_;
  // assign_fields works on the copy, so an exception halfway through leaves profile_ exactly as it
  // was, even if some fields of Changed were already written. Assigning straight into profile_
  // would lose that all-or-nothing behaviour.
  try {
    record_json::assign_fields(Changed, Values);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("NGOProfileScreen: ") + ngo_profile_dialogs::dialog_class_name(DialogClass), Error);
    // The log entry above carries the exception itself, while the user is told only which dialog
    // failed and that nothing was saved.
    prompter::current().warning(
        this, QStringLiteral("Profile Not Saved"),
        QStringLiteral("The changes from %1 could not be applied to the profile, so nothing was saved. Open the "
                       "card again and re-enter them; if it keeps happening, report it from the Help menu.")
            .arg(ngo_profile_dialogs::dialog_class_name(DialogClass)));
    return;
  }
  // The swap has to come before persist_and_refresh, which takes no argument and so depends on the
  // member already holding the new values.
  profile_ = std::move(Changed);
  persist_and_refresh();
}

// ---- focus, legal, contact ----

ProfileCard* NGOProfileScreen::build_focus_sdgs_card() {
  // The card shows two chip rows: the focus areas, then the goals stored in the profile. The goals
  // are not derived here; the focus areas serve only to explain why a goal is there.
  auto* Card = new ProfileCard(QStringLiteral("Focus & SDGs"));
  auto* Body = new QWidget();
  auto* BodyLayout = new QVBoxLayout(Body);
  BodyLayout->setContentsMargins(0, 0, 0, 0);
  BodyLayout->addWidget(chips_row(profile_.FocusAreas, QStringLiteral("on")));
  // Worked out once for the whole list of focus areas and then passed to each goal's chip, so the
  // mapping is not repeated per goal.
  const QList<SdgReason> Reasons = sdg_mapping::explain_sdgs(profile_.FocusAreas);
  auto* GoalRow = new QWidget();
  auto* GoalLayout = new plain_flow::FlowLayout(GoalRow, 0, 4);
  // Sorting a copy keeps the stored order of profile_.Sdgs untouched. The stable sort leaves goals
  // with equal sort keys in the order in which the profile lists them.
  QStringList Goals = profile_.Sdgs;
  std::stable_sort(Goals.begin(), Goals.end(), [](const QString& A, const QString& B) {
    return sdg_mapping::sdg_sort_key(A) < sdg_mapping::sdg_sort_key(B);
  });
  for (const QString& Goal : Goals) GoalLayout->addWidget(new SdgReasonChip(Goal, sdg_mapping::sdg_reason_text(Goal, Reasons)));
  BodyLayout->addWidget(GoalRow);
  Card->set_body({Body});
  add_dialog_edit_button(Card, CardDialog::FocusSdgs);
  // Either list is enough for the footer, while completeness below needs both. With focus areas
  // but no goals, the card has its footer and is still incomplete.
  if (!profile_.FocusAreas.isEmpty() || !profile_.Sdgs.isEmpty()) {
    Card->set_footer(QStringLiteral("✨ used in: About the Organization, donor focus-matching"));
  }
  Card->set_complete(!profile_.FocusAreas.isEmpty() && !profile_.Sdgs.isEmpty());
  return Card;
}

ProfileCard* NGOProfileScreen::build_legal_card() {
  // Compares the certificate types expected for the region with those in the profile and gives
  // each type one entry: missing, expiring or fine. The entries are joined into a single rich-text
  // label, so each piece of text is escaped before it goes in.
  auto* Card = new ProfileCard(QStringLiteral("Legal & Compliance"));
  // The map stores pointers into profile_.LegalCertificates, so that list must not be changed
  // while this method runs. If two certificates share a type, the later one in the list replaces
  // the earlier one.
  std::map<QString, const LegalCertificate*> ByType;
  for (const LegalCertificate& Certificate : profile_.LegalCertificates) ByType[Certificate.CertType] = &Certificate;
  QStringList Types = LocaleService::instance().region().CertificateTypes;
  // A region without its own list of types falls back to the types the profile already holds, in
  // profile order, so the user's certificates still appear.
  if (Types.isEmpty()) {
    for (const LegalCertificate& Certificate : profile_.LegalCertificates) {
      if (!is_blank(Certificate.CertType)) Types << Certificate.CertType;
    }
  }
  const QDate Today = ngo_profile_dialogs::today();
  bool HasWarning = false;
  bool AllCertsPresent = true;
  QStringList Lines;
  // Escapes the text itself, so callers pass it raw; escaping beforehand would show entities such
  // as &amp; to the user. The branches that use no colour call html::escape directly for the same
  // reason.
  auto span = [](const char* PaletteKey, const QString& Text) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(kit_colour(PaletteKey), html::escape(Text));
  };
  for (const QString& Type : Types) {
    const auto Found = ByType.find(Type);
    const LegalCertificate* Certificate = Found == ByType.end() ? nullptr : Found->second;
    // A certificate record without a number counts the same as no record at all. This is the one
    // case that clears AllCertsPresent. The null test has to come first because the second test
    // dereferences the pointer.
    if (Certificate == nullptr || is_blank(Certificate->Number)) {
      Lines << span("danger", QStringLiteral("✖ ") + Type + QStringLiteral(" not added"));
      HasWarning = true;
      AllCertsPresent = false;
    } else if (Certificate->IsPermanent || !Certificate->ExpiryDate || !Certificate->ExpiryDate->isValid()) {
      Lines << html::escape(QStringLiteral("✔ ") + Type);
    } else if (const qint64 Days = Today.daysTo(*Certificate->ExpiryDate);
               Days <= ngo_profile_dialogs::EXPIRY_WARNING_DAYS) {
      // Days is negative once the date has passed, so expired certificates land here too. One that
      // ran out five days ago gives -5 and is shown as "(-5d)"; one that ends today shows "(0d)".
      Lines << span("warn", QStringLiteral("⚠ %1 (%2d)").arg(Type).arg(Days));
      HasWarning = true;
    } else {
      Lines << html::escape(QStringLiteral("✔ ") + Type);
    }
  }
  auto* Body = new QLabel(Lines.join(QStringLiteral(" &nbsp;·&nbsp; ")));
  Body->setTextFormat(Qt::RichText);
  Body->setWordWrap(true);
  Card->set_body({Body});
  add_dialog_edit_button(Card, CardDialog::LegalCompliance);
  // Warning and completeness are independent. A certificate close to expiry turns on the footer
  // warning but leaves the card complete, whereas a missing one does both: it warns and makes the
  // card incomplete.
  Card->set_footer(QStringLiteral("📎 synced with Document Repository · auto-annexed"), HasWarning);
  Card->set_complete(AllCertsPresent);
  return Card;
}

ProfileCard* NGOProfileScreen::build_contact_card() {
  // Shows the contact fields that are filled in, in a fixed order, and a second line that marks
  // whether the logo and cover photo are set.
  auto* Card = new ProfileCard(QStringLiteral("Contact & Identity"));
  QStringList Contact;
  // Looping over pointers avoids copying the four strings. Empty fields are skipped so that the
  // joined line has no doubled separators.
  for (const QString* Field : {&profile_.Address, &profile_.Email, &profile_.Phone, &profile_.Website}) {
    if (!Field->isEmpty()) Contact << *Field;
  }
  QLabel* ContactLine = summary_label(Contact.isEmpty() ? QStringLiteral("Not set.") : Contact.join(DOT));
  const auto mark = [](bool IsSet) { return IsSet ? QStringLiteral("✔") : QStringLiteral("✖"); };
  QLabel* Assets = summary_label(QStringLiteral("Logo ") + mark(!profile_.LogoPath.isEmpty()) +
                                     QStringLiteral(" · Cover photo ") + mark(!profile_.CoverPage.CoverPhotoPath.isEmpty()) +
                                     QStringLiteral(" (used on proposal cover page)"),
                                 false);
  Assets->setStyleSheet(QStringLiteral("color:%1; font-size:%2px;").arg(kit_colour("muted")).arg(small_px()));
  Card->set_body({ContactLine, Assets});
  add_dialog_edit_button(Card, CardDialog::ContactIdentity);
  // Completeness asks for more than the summary shows: the registration number and date are
  // required but not displayed. The cover photo is displayed but not required here; it decides
  // completeness on the cover page card instead.
  Card->set_complete(!is_blank(profile_.Address) && !is_blank(profile_.Email) && !is_blank(profile_.Phone) &&
                     !is_blank(profile_.Website) && !is_blank(profile_.RegistrationNumber) &&
                     !profile_.LogoPath.isEmpty() && profile_.RegistrationDate.has_value());
  return Card;
}

// ---- geography ----

ProfileCard* NGOProfileScreen::build_geography_card() {
  // Joins the state and its districts with a colon, so state "X" with districts "A" and "B" reads
  // "X: A, B". If only one of the two is set, it stands alone without the colon.
  auto* Card = new ProfileCard(QStringLiteral("Geography"));
  QStringList Parts;
  if (!profile_.State.isEmpty()) Parts << profile_.State;
  if (!profile_.Districts.isEmpty()) Parts << profile_.Districts.join(u", ");
  QString Summary = Parts.isEmpty() ? QStringLiteral("Not set.") : Parts.join(u": ");
  if (!profile_.Villages.isEmpty()) Summary += DOT + text::count_of(profile_.Villages.size(), QStringLiteral("village"));
  if (profile_.IsAspirationalDistrict) Summary += QStringLiteral(" · Aspirational District");
  Card->set_body({summary_label(Summary)});
  add_dialog_edit_button(Card, CardDialog::Geography);
  // The footer depends on the state alone, but the card is complete only when there is at least
  // one district as well.
  if (!profile_.State.isEmpty()) Card->set_footer(QStringLiteral("✨ used in proposals + donor matching"));
  Card->set_complete(!is_blank(profile_.State) && !profile_.Districts.isEmpty());
  return Card;
}

// ---- team, financials, impact ----

ProfileCard* NGOProfileScreen::build_team_card() {
  // Summarises the team as up to three avatars, a count by member type and a note on missing bios.
  auto* Card = new ProfileCard(QStringLiteral("Team & Board"));
  int StaffCount = 0;
  int BoardCount = 0;
  int MissingBioCount = 0;
  for (const TeamMember& Member : profile_.TeamMembers) {
    // The type must match "Staff" or "Board" exactly. A member of another type adds to neither
    // count, yet still gets an avatar, counts in the overflow number and is checked for a bio.
    StaffCount += Member.MemberType == QLatin1String("Staff") ? 1 : 0;
    BoardCount += Member.MemberType == QLatin1String("Board") ? 1 : 0;
    MissingBioCount += is_blank(Member.Bio) ? 1 : 0;
  }
  auto* AvatarsRow = new QWidget();
  auto* AvatarsLayout = new QHBoxLayout(AvatarsRow);
  AvatarsLayout->setContentsMargins(0, 0, 0, 0);
  for (const TeamMember& Member : profile_.TeamMembers.mid(0, 3)) {
    QLabel* Avatar = summary_label(initials_of(Member.Name), false);
    Avatar->setFixedSize(24, 24);
    Avatar->setAlignment(Qt::AlignCenter);
    // The radius of 12 is half the fixed 24-pixel side, which turns the square label into a
    // circle. Changing one of them means changing the other.
    Avatar->setStyleSheet(
        QStringLiteral("background:%1; border-radius:12px; font-size:%2px;").arg(colour("border")).arg(small_px()));
    AvatarsLayout->addWidget(Avatar);
  }
  // With five members, three get avatars and this label reads "+2". The 3 here must match the
  // limit in the loop above, or members would be counted twice or left out.
  if (profile_.TeamMembers.size() > 3) {
    QLabel* More = summary_label(QStringLiteral("+%1").arg(profile_.TeamMembers.size() - 3), false);
    More->setStyleSheet(QStringLiteral("color:%1; font-size:%2px;").arg(kit_colour("muted")).arg(small_px()));
    AvatarsLayout->addWidget(More);
  }
  AvatarsLayout->addStretch(1);
  QLabel* Summary = summary_label(profile_.TeamMembers.isEmpty()
                                      ? QStringLiteral("No team members added yet.")
                                      : QString::number(StaffCount) + QStringLiteral(" staff · ") +
                                            text::count_of(BoardCount, QStringLiteral("board member")),
                                  false);
  Card->set_body({AvatarsRow, Summary});
  add_dialog_edit_button(Card, CardDialog::Team);
  // A missing bio takes precedence over the usual footer, because the card has just one. An empty
  // team reaches neither branch and gets no footer.
  if (MissingBioCount > 0) {
    Card->set_footer(text::count_of(MissingBioCount, QStringLiteral("bio")) +
                         QStringLiteral(" missing — affects Team section in proposals"), true);
  } else if (!profile_.TeamMembers.isEmpty()) {
    Card->set_footer(QStringLiteral("✨ used in Team section"));
  }
  Card->set_complete(!profile_.TeamMembers.isEmpty() && MissingBioCount == 0);
  return Card;
}

ProfileCard* NGOProfileScreen::build_financials_card() {
  // Combines the last audit report, the annual budget and the number of grants into one line. The
  // grant count is added unconditionally, so the line is never empty.
  auto* Card = new ProfileCard(QStringLiteral("Financials"));
  QStringList Bits;
  if (!profile_.AuditReports.isEmpty()) {
    // back() is valid only because of the surrounding emptiness check. The last entry is taken as
    // the latest without sorting, so the result depends on the order in which reports are stored.
    // The mark tells whether that report has a file path.
    const AuditReport& LatestAudit = profile_.AuditReports.back();
    Bits << QStringLiteral("Audit ") + LatestAudit.FinancialYear + u' ' +
                (LatestAudit.FilePath.isEmpty() ? QStringLiteral("✖") : QStringLiteral("✔"));
  }
  if (!profile_.AnnualBudget.isEmpty()) Bits << QStringLiteral("Annual budget ") + profile_.AnnualBudget;
  Bits << QStringLiteral("Funding history: ") + text::count_of(profile_.FundingHistory.size(), QStringLiteral("grant"));
  Card->set_body({summary_label(Bits.join(DOT))});
  add_dialog_edit_button(Card, CardDialog::Financials);
  if (profile_.AuditReports.isEmpty()) Card->set_footer(QStringLiteral("Audit report missing"), true);
  else Card->set_footer(QStringLiteral("✨ used in Track Record, budget credibility"));
  // The bank account number and IFSC are required here although the summary leaves them out, so a
  // card can look filled in and still be incomplete.
  Card->set_complete(!is_blank(profile_.AnnualBudget) && !is_blank(profile_.BankAccountNumber) &&
                     !is_blank(profile_.BankIfsc) && !profile_.AuditReports.isEmpty() &&
                     !profile_.FundingHistory.isEmpty());
  return Card;
}

ProfileCard* NGOProfileScreen::build_impact_card() {
  auto* Card = new ProfileCard(QStringLiteral("Impact & Success Stories"));
  QStringList Metrics;
  // Stripping removes the space left over when a metric has only a value or only a label.
  for (const ImpactMetric& Metric : profile_.ImpactMetrics) Metrics << text::strip(Metric.Value + u' ' + Metric.Label);
  QStringList Bits;
  const QString MetricsText = Metrics.join(DOT);
  // Adding an empty string to Bits would put a stray separator in front of the story count.
  if (!MetricsText.isEmpty()) Bits << MetricsText;
  // The plural is passed explicitly because adding an "s" to "success story" would not give the
  // right word.
  Bits << text::count_of(profile_.SuccessStories.size(), QStringLiteral("success story"), QStringLiteral("success stories"));
  Card->set_body({summary_label(Bits.join(DOT))});
  add_dialog_edit_button(Card, CardDialog::ImpactStories);
  if (!profile_.ImpactMetrics.isEmpty() || !profile_.SuccessStories.isEmpty()) {
    Card->set_footer(QStringLiteral("✨ auto-inserted in Executive Summary & Track Record"));
  }
  Card->set_complete(!profile_.ImpactMetrics.isEmpty() && !profile_.SuccessStories.isEmpty());
  return Card;
}

// ---- gallery, cover page, history, recognition ----

ProfileCard* NGOProfileScreen::build_gallery_card() {
  // One test drives the text, footer and completeness alike: a single photo is enough to complete
  // this card.
  auto* Card = new ProfileCard(QStringLiteral("🖼 Gallery"));
  Card->set_body({summary_label(profile_.GalleryPhotos.isEmpty()
                                    ? QStringLiteral("No photos added yet.")
                                    : text::count_of(profile_.GalleryPhotos.size(), QStringLiteral("photo")),
                                false)});
  add_dialog_edit_button(Card, CardDialog::Gallery);
  if (!profile_.GalleryPhotos.isEmpty()) Card->set_footer(QStringLiteral("✨ feeds the Gallery page in Proposal Maker"));
  Card->set_complete(!profile_.GalleryPhotos.isEmpty());
  return Card;
}

ProfileCard* NGOProfileScreen::build_cover_page_card() {
  // Lists the layout name and the elements switched on, for example "logo + tagline" when the
  // cover photo is off.
  auto* Card = new ProfileCard(QStringLiteral("📕 Proposal Cover Page"));
  const CoverPageConfig& Config = profile_.CoverPage;
  QStringList ElementsOn;
  if (Config.ShowLogo) ElementsOn << QStringLiteral("logo");
  if (Config.ShowCoverPhoto) ElementsOn << QStringLiteral("cover photo");
  if (Config.ShowTagline) ElementsOn << QStringLiteral("tagline");
  Card->set_body({summary_label(QStringLiteral("Layout: \"") + Config.Layout + QStringLiteral("\" · ") +
                                (ElementsOn.isEmpty() ? QStringLiteral("no elements selected") : ElementsOn.join(u" + ")) +
                                QStringLiteral(" ✔"))});
  add_dialog_edit_button(Card, CardDialog::CoverPage);
  Card->set_footer(QStringLiteral("✨ used as page 1 of every proposal (Insert Page → Cover page)"));
  // Completeness looks at the photo path alone. Neither the layout nor the three switches matter,
  // so turning ShowCoverPhoto off does not make the card incomplete.
  Card->set_complete(!Config.CoverPhotoPath.isEmpty());
  return Card;
}

ProfileCard* NGOProfileScreen::build_history_card() {
  // Joins the founding year, milestone count and start of the approach text. The founding story is
  // not shown, though it affects both the footer and completeness.
  auto* Card = new ProfileCard(QStringLiteral("📜 History & Approach"));
  QStringList Bits;
  if (!profile_.EstablishedYear.isEmpty()) Bits << QStringLiteral("Founded ") + profile_.EstablishedYear;
  Bits << text::count_of(profile_.Milestones.size(), QStringLiteral("milestone"));
  if (!profile_.ApproachDescription.isEmpty()) {
    // Cut to 60 so that a long description does not take over the card; the stored text is not
    // altered.
    Bits << QStringLiteral("Approach: ") + text::cut(profile_.ApproachDescription, 60);
  }
  Card->set_body({summary_label(Bits.join(DOT))});
  add_dialog_edit_button(Card, CardDialog::HistoryApproach);
  if (!profile_.FoundingStory.isEmpty() || !profile_.Milestones.isEmpty()) {
    Card->set_footer(QStringLiteral("✨ feeds About the Organization & Methodology (AI context)"));
  }
  Card->set_complete(!is_blank(profile_.FoundingStory) && !profile_.Milestones.isEmpty() &&
                     !is_blank(profile_.ApproachDescription));
  return Card;
}

ProfileCard* NGOProfileScreen::build_recognition_card() {
  // All three parts are shown even when nothing is filled in, so the user sees what is still open.
  // Any one of them brings up the footer, while completeness needs all three.
  auto* Card = new ProfileCard(QStringLiteral("🏅 Recognition & Partnerships"));
  const QString Bits = QStringLiteral("Darpan ID ") +
                       (profile_.DarpanId.isEmpty() ? QStringLiteral("✖") : QStringLiteral("✔")) + DOT +
                       text::count_of(profile_.Awards.size(), QStringLiteral("award")) + DOT +
                       text::count_of(profile_.Partnerships.size(), QStringLiteral("partnership"));
  Card->set_body({summary_label(Bits)});
  add_dialog_edit_button(Card, CardDialog::Recognition);
  if (!profile_.DarpanId.isEmpty() || !profile_.Awards.isEmpty() || !profile_.Partnerships.isEmpty()) {
    Card->set_footer(QStringLiteral("✨ credibility content in Track Record (AI context)"));
  }
  Card->set_complete(!is_blank(profile_.DarpanId) && !profile_.Awards.isEmpty() && !profile_.Partnerships.isEmpty());
  return Card;
}

// ---- writing preferences ----

ProfileCard* NGOProfileScreen::build_ai_preferences_card() {
  // Condenses the writing preferences into two lines: tone, language and reader first, then counts
  // of terms, acronyms and grounding facts.
  auto* Card = new ProfileCard(QStringLiteral("🤖 AI Writing Preferences"));
  Card->set_highlight_border();
  const AIWritingPreferences& Preferences = profile_.AIPreferences;
  // Adds one for each of five kinds of facts that is filled in, however many entries it has: three
  // programmes plus a style exemplar give 2. The "/5" in the text below is a literal and must be
  // changed along with the number of terms here.
  const int GroundingCount = int(!Preferences.Programmes.isEmpty()) + int(!Preferences.ProofPoints.isEmpty()) +
                             int(!Preferences.NameablePartners.isEmpty()) + int(!is_blank(Preferences.ExtraFacts)) +
                             int(!is_blank(Preferences.StyleExemplar));
  // The arg calls bind to the last literal only, before the strings are joined. Tone, language and
  // reader therefore stay outside the substitution, and a "%1" in one of them would be left as
  // typed.
  QString Lines = QStringLiteral("Office assistant · ") + Preferences.Tone.toLower() + u' ' + Preferences.Language +
                  QStringLiteral(" · for a ") + Preferences.Reader.toLower() + u'\n' +
                  QStringLiteral("%1 preferred · %2 banned · %3 · %4/5 grounding facts")
                      .arg(Preferences.PreferredTerms.size())
                      .arg(Preferences.BannedTerms.size())
                      .arg(text::count_of(Preferences.Glossary.size(), QStringLiteral("acronym")))
                      .arg(GroundingCount);
  if (!Preferences.SectionRules.isEmpty()) {
    Lines += QStringLiteral(" · ") + text::count_of(Preferences.SectionRules.size(), QStringLiteral("section override"));
  }
  Card->set_body({summary_label(Lines)});
  add_dialog_edit_button(Card, CardDialog::AIPreferences);
  Card->set_footer(QStringLiteral("⚙ controls the system prompt sent to Quillora Verbanel"));
  // Nameable partners and the style exemplar count as grounding facts but are not needed here, so
  // the card can be complete at 3/5. Preferred and banned terms are needed although they are not
  // part of that count.
  Card->set_complete_badge(!Preferences.PreferredTerms.isEmpty() && !Preferences.BannedTerms.isEmpty() &&
                           !is_blank(Preferences.ExtraFacts) && !Preferences.Programmes.isEmpty() &&
                           !Preferences.ProofPoints.isEmpty());
  return Card;
}

}  // namespace qz
