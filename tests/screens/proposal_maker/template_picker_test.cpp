/*
 * Drives the template picker dialog over a small JSON catalogue written to a temporary file, and
 * checks its list, filters, buttons, detail pane and structure preview. The fixture builds the
 * repository before each test, and a test then makes its own dialog from it, with a plan function
 * when a proposal is meant to be open. The dialogs are never shown: tests set widgets or call
 * handlers directly and read labels and results back. Visibility is therefore asked with
 * isHidden(), a widget's own flag, since isVisible() would be false for them all. The text helpers
 * at the end are tested without a dialog.
 */
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/templates/picker_dialog.h"
#include "support/temp_dir.h"
#include "widgets/feedback.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <vector>

namespace qz {
namespace {

namespace tp = template_picker;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// T7 and T1234 are best practice; F2 is a funder's format in category "H" with an empty funder
// row of its own in T9.
const QByteArray CATALOGUE = R"json({
  "CheckedOn": "2025-03-05",
  "Categories": [{"Key": "E", "Label": "Education"}, {"Key": "H", "Label": "Health"}],
  "Templates": [
    {"Id": "T7", "Number": 7, "Name": "School Meals", "Category": "E", "Kind": "best_practice", "Funder": "Any",
     "Length": "8 pages", "Theme": "Classic", "Tip": "Count the meals in education.",
     "Sections": [{"Heading": "Need"}, {"Heading": "Health & <Hygiene>", "Guidance": "Clinics"},
                  {"Heading": "Plan", "Visuals": ["art_band", "art_cover", "gantt", "odd"]}]},
    {"Id": "F2", "Number": 2, "Name": "Clinic Form", "Category": "H", "Kind": "funder", "Funder": "Health Fund",
     "SourceUrl": "https://example.org/a?b=1&c=\"2\"", "Theme": "Classic",
     "Sections": [{"Heading": "Summary", "Number": "A"}, {"Heading": "Annex"}]},
    {"Id": "T1234", "Number": 1234, "Name": "Teacher Training", "Category": "E", "Kind": "best_practice",
     "Sections": [{"Heading": "Education for health workers"}]},
    {"Id": "T9", "Number": 9, "Name": "Youth Clubs", "Category": "H", "Kind": "funder", "Funder": ""}
  ]
})json";

// Holds the repository that the dialogs of a test read. Dialogs are locals of the test body, so
// they are gone before the fixture and its repository are destroyed.
class TemplatePickerTest : public test::TempDirTest {
 protected:
  void SetUp() override { Repo.emplace(write_file(QStringLiteral("catalogue.json"), CATALOGUE)); }
  // Without a Plan the dialog acts as if no proposal were open; with one it offers to apply the
  // template and asks Plan which sections are already present.
  std::unique_ptr<TemplatePickerDialog> picker(TemplatePlanFunction Plan = {}) {
    return std::make_unique<TemplatePickerDialog>(*Repo, nullptr, std::move(Plan), QStringLiteral("Open"));
  }
  // The template ids in row order, taken from the item data and not from the display text, so a
  // comparison checks the order as well as the matches.
  static QStringList ids(const TemplatePickerDialog& Picker) {
    QStringList Ids;
    for (int Row = 0; Row < Picker.template_list->count(); ++Row) {
      Ids << Picker.template_list->item(Row)->data(tp::TEMPLATE_ID_ROLE).toString();
    }
    return Ids;
  }
  // Optional because the repository can only be built in SetUp, once the catalogue file exists.
  std::optional<ProposalTemplateRepository> Repo;
};

TEST_F(TemplatePickerTest, ListsTheCatalogueAndFiltersBySearchCategoryAndFunderFormat) {
  auto Picker = picker();
  EXPECT_EQ(Picker->windowTitle(), u8("Templates"));
  EXPECT_EQ(Picker->minimumSize(), QSize(980, 620));
  EXPECT_EQ(Picker->count_label->text(), u8("4 of 100 templates"));
  // The number is padded to three digits, so 7 reads #007, and the facts stand on a second line of
  // the same item.
  EXPECT_EQ(Picker->template_list->item(0)->text(), u8("#007  School Meals\nBest practice \u00B7 Any"));
  // An empty funder leaves its clause out.
  EXPECT_EQ(Picker->template_list->item(2)->text(), u8("#1234  Teacher Training\nBest practice"));
  EXPECT_EQ(Picker->template_list->item(3)->text(), u8("#009  Youth Clubs\nFunder's format"));
  // The first row is current although the test has selected nothing.
  EXPECT_EQ(Picker->current()->Id, u8("T7"));
  EXPECT_EQ(Picker->name_label->text(), u8("#007 \u00B7 School Meals"));

  // Category is an index into the filter: 0 takes every category, 1 is Education and 2 is Health,
  // in the order of the catalogue.
  struct Case {
    const char* Search;
    int Category;
    bool IsFunderOnly;
    QStringList Ids;
  } Cases[] = {
      {"  HEALTH   edu ", 0, false, {"T7", "T1234"}},  // every word somewhere, any case and order
      {"   ", 0, false, {"T7", "F2", "T1234", "T9"}},
      {"", 2, true, {"F2", "T9"}},
      {"", 1, true, {}},
  };
  // All three filters are set for each case on the same dialog, so no case inherits a filter from
  // the one before. In the first case T7 has health in a heading and edu in its tip, and T1234 has
  // both in one heading; F2 and T9 have health but no edu, so they drop out.
  for (const Case& C : Cases) {
    Picker->search_field->setText(u8(C.Search));
    Picker->category_filter->setCurrentIndex(C.Category);
    Picker->funder_only_check->setChecked(C.IsFunderOnly);
    EXPECT_EQ(ids(*Picker), C.Ids) << C.Search;
  }
  // Nothing matches: the empty state, a cleared pane and both actions off.
  EXPECT_EQ(Picker->count_label->text(), u8("0 of 100 templates"));
  EXPECT_FALSE(Picker->empty_label->isHidden());
  EXPECT_FALSE(Picker->current().has_value());
  EXPECT_EQ(Picker->name_label->text(), QString());
  EXPECT_FALSE(Picker->use_button->isEnabled());
  // The handler is called directly because a click on a disabled button would never reach it; with
  // no current template it must leave the selection empty.
  Picker->on_primary_clicked();
  EXPECT_TRUE(Picker->selected_template_id.isEmpty());
  // The search is empty and the category is still Education, so T7 and T1234 come back.
  Picker->funder_only_check->setChecked(false);
  EXPECT_EQ(Picker->current()->Id, u8("T7"));  // the first row again
  EXPECT_TRUE(Picker->empty_label->isHidden());
}

TEST_F(TemplatePickerTest, KeepsTheShownTemplateWhileItStillMatches) {
  auto Picker = picker();
  Picker->template_list->setCurrentRow(2);
  ASSERT_EQ(Picker->current()->Id, u8("T1234"));
  // T7 and T1234 match, which moves T1234 from row 2 to row 1. A selection kept by row number
  // instead of by template would be lost here.
  Picker->search_field->setText(u8("edu"));
  EXPECT_EQ(Picker->current()->Id, u8("T1234"));
  // The search for edu is still in force, and neither F2 nor T9 contains it.
  Picker->category_filter->setCurrentIndex(2);  // Health: nothing left
  EXPECT_FALSE(Picker->current().has_value());
  // T1234 is not in Health, so it cannot return; the first row of that category, F2, is taken
  // instead.
  Picker->search_field->clear();
  EXPECT_EQ(Picker->current()->Id, u8("F2"));
}

TEST_F(TemplatePickerTest, ActionsFollowTheMode) {
  // There is no case with both flags false: new_button is null when no proposal is open, and the
  // click below would dereference it.
  struct Case {
    bool IsOpen;
    bool IsPrimary;
    const char* Action;
  } Cases[] = {{false, true, "new"}, {true, true, "apply"}, {true, false, "new"}};
  for (const Case& C : Cases) {
    TemplatePlanFunction Plan;
    // The content of the map does not matter here; that a plan function is given at all is what
    // switches the mode.
    if (C.IsOpen) Plan = [](const ProposalTemplate&) { return QMap<int, bool>(); };
    auto Picker = picker(Plan);
    EXPECT_EQ(Picker->new_button != nullptr, C.IsOpen);
    EXPECT_EQ(Picker->use_button->text(), u8(C.IsOpen ? "Apply to this proposal" : "Use this template"));
    EXPECT_TRUE(Picker->use_button->isDefault());
    Picker->template_list->setCurrentRow(1);
    if (C.IsPrimary) {
      Picker->on_primary_clicked();
      // The second call comes after the dialog has accepted and must leave the result, the id and
      // the action as they were.
      Picker->on_primary_clicked();  // a double click also activates the row
    } else {
      Picker->new_button->click();
    }
    EXPECT_EQ(Picker->result(), QDialog::Accepted);
    EXPECT_EQ(Picker->selected_template_id, u8("F2"));
    EXPECT_EQ(Picker->selected_action, u8(C.Action));
  }
  auto Cancelled = picker();
  Cancelled->reject();
  EXPECT_TRUE(Cancelled->selected_template_id.isEmpty());
  // The action reads new even after a cancel, so it is the empty id that shows nothing was chosen.
  EXPECT_EQ(Cancelled->selected_action, u8("new"));
}

TEST_F(TemplatePickerTest, DetailShowsFactsBannerSourceAndTheApplySummary) {
  // Declared before the dialog, whose plan function refers to it, so that it outlives the dialog.
  int Calls = 0;
  auto Picker = picker([&Calls](const ProposalTemplate& Template) {
    ++Calls;
    QMap<int, bool> Present;
    // Sections are numbered from 1, and only the second is reported present. For T7 with its three
    // sections that gives 1 kept and 2 added.
    for (int I = 1; I <= Template.Sections.size(); ++I) Present[I] = I == 2;
    return Present;
  });
  // How often the plan is asked while the dialog is built is left open, beyond at least once; the
  // later check counts from this value.
  int Before = Calls;
  EXPECT_GE(Before, 1);
  EXPECT_EQ(Picker->meta_label->text(), u8("Best practice \u00B7 Any \u00B7 8 pages \u00B7 opens in the Classic theme"));
  EXPECT_TRUE(Picker->verify_banner->isHidden());
  EXPECT_FALSE(Picker->tip_label->isHidden());
  EXPECT_EQ(Picker->apply_summary_label->text(),
            u8("Applying keeps your 1 matching section(s) as written and adds 2. One Ctrl+Z takes it back."));
  Picker->template_list->setCurrentRow(1);
  EXPECT_EQ(Calls, Before + 1);  // asked afresh on every selection
  EXPECT_FALSE(Picker->verify_banner->isHidden());
  EXPECT_TRUE(Picker->tip_label->isHidden());
  // The ampersands and quotes of the address are escaped. A bare quote would end the href
  // attribute early and cut the link short.
  EXPECT_EQ(Picker->source_label->text(),
            u8("<a href=\"https://example.org/a?b=1&amp;c=&quot;2&quot;\">Open the funder's source form \u2197</a>"));
  Picker->template_list->setCurrentRow(3);  // no sections
  EXPECT_EQ(Picker->apply_summary_label->text(),
            u8("Applying keeps your 0 matching section(s) as written and adds 0. One Ctrl+Z takes it back."));
  EXPECT_EQ(Picker->checked_on_text(), u8("5 Mar 2025"));
}

TEST_F(TemplatePickerTest, StructurePreviewLinesWithAndWithoutAProposal) {
  const ProposalTemplate Meals = *Repo->get_by_id(u8("T7"));
  const QStringList Closed = TemplatePickerDialog::structure_html(Meals).split(u8("<br>"));
  // Cover, Contents, three sections, one visual line and the closing line make seven.
  ASSERT_EQ(Closed.size(), 7);  // the Plan section carries a visual line
  EXPECT_EQ(Closed[0], u8("<b>Cover page</b> \u2014 abstract art, title, funder, amount (no header or footer)"));
  EXPECT_EQ(Closed[1], u8("<b>Contents</b> \u2014 every section with its page number"));
  EXPECT_EQ(Closed[2], u8("<b>1. Need</b>"));
  // Markup characters in a heading are escaped, so they show as text; the guidance follows after a
  // dash.
  EXPECT_EQ(Closed[3], u8("<b>2. Health &amp; &lt;Hygiene&gt;</b> \u2014 Clinics"));
  EXPECT_EQ(Closed[4], u8("<b>3. Plan</b>"));
  // Of the four visuals art_band is left out, art_cover and gantt get readable labels, and the
  // unknown key odd is shown as it stands. Only the end is compared, as the line opens with its
  // styling.
  EXPECT_TRUE(Closed[5].endsWith(u8("&nbsp;&nbsp;&nbsp;\u25C6 Cover art \u00B7 \u25A4 Work plan (Gantt chart) \u00B7 "
                                    "\u25C6 odd</span>")))
      << Closed[5].toStdString();
  EXPECT_TRUE(Closed[6].endsWith(u8(";'>Header and footer on every page after the cover.</span>")));

  // The three states a section can have: 1 is reported missing, 2 has no entry and 3 is present.
  const QMap<int, bool> Present{{1, false}, {3, true}};
  const QStringList Open = TemplatePickerDialog::structure_html(Meals, Present).split(u8("<br>"));
  // The visual line of the Plan section does not appear in this form, hence eight lines and not
  // nine.
  ASSERT_EQ(Open.size(), 8);  // note, empty line, cover, Contents, three sections, closing line
  EXPECT_TRUE(Open[0].contains(u8("One Ctrl+Z takes the document back.")));
  EXPECT_TRUE(Open[0].contains(u8("template&#x27;s")));
  EXPECT_EQ(Open[1], QString());
  EXPECT_TRUE(Open[2].endsWith(u8(" \u00B7 added only if your proposal has no cover")));
  EXPECT_EQ(Open[4], u8("\uFF0B will be added \u00B7 <b>1. Need</b>"));
  EXPECT_TRUE(Open[5].startsWith(u8("\uFF0B will be added \u00B7 <b>2. ")));  // no entry counts as missing
  EXPECT_EQ(Open[6], u8("\u2713 in your proposal \u2014 kept as written \u00B7 <b>3. Plan</b>"));

  // Funder numbering: a section without its own number is written with none.
  const QStringList Form = TemplatePickerDialog::structure_html(*Repo->get_by_id(u8("F2"))).split(u8("<br>"));
  EXPECT_EQ(Form[2], u8("<b>A Summary</b>"));
  // The space that would follow the number remains, so the heading starts with a blank.
  EXPECT_EQ(Form[3], u8("<b> Annex</b>"));
}

// A fact the catalogue leaves empty (funder, length, theme, the checked-on date) leaves its clause
// out of the detail line and the funder banner, never a dangling "·" or "as checked on .".
TEST_F(TemplatePickerTest, EmptyFactsLeaveTheirClauseOut) {
  // There are no Categories and no CheckedOn here, so the category E has no label and the banner
  // has no date to name.
  const QByteArray Sparse = R"json({
    "Templates": [
      {"Id": "A", "Number": 1, "Name": "Full", "Category": "E", "Kind": "funder", "Funder": "Water Fund",
       "Length": "6 pages", "Theme": "Classic", "Sections": [{"Heading": "Need"}]},
      {"Id": "B", "Number": 2, "Name": "Bare", "Category": "E", "Kind": "funder", "Funder": "",
       "Sections": [{"Heading": "Need"}]},
      {"Id": "C", "Number": 3, "Name": "Themed", "Category": "E", "Kind": "best_practice", "Theme": "Modern Blue",
       "Sections": [{"Heading": "Need"}]}
    ]
  })json";
  ProposalTemplateRepository SparseRepo(write_file(QStringLiteral("sparse.json"), Sparse));
  TemplatePickerDialog Picker(SparseRepo, nullptr, {}, QStringLiteral("Open"));
  struct Case {
    int Row;
    const char* Item;
    const char* Meta;
    const char* Banner;  // null: no banner
  };
  for (const Case& C : std::vector<Case>{
           {0, "#001  Full\nFunder's format \u00B7 Water Fund",
            "Funder's format \u00B7 Water Fund \u00B7 6 pages \u00B7 opens in the Classic theme",
            "Follows the form published by Water Fund. Funders change their forms between calls \u2014 compare the "
            "headings with the call you are answering."},
           {1, "#002  Bare\nFunder's format", "Funder's format",
            "Follows the funder's published form. Funders change their forms between calls \u2014 compare the "
            "headings with the call you are answering."},
           {2, "#003  Themed\nBest practice", "Best practice \u00B7 opens in the Modern Blue theme", nullptr}}) {
    // Row 0 is already current when the loop starts, so the first case checks what the dialog
    // shows on opening.
    Picker.template_list->setCurrentRow(C.Row);
    EXPECT_EQ(Picker.template_list->item(C.Row)->text(), u8(C.Item)) << C.Row;
    EXPECT_EQ(Picker.meta_label->text(), u8(C.Meta)) << C.Row;
    EXPECT_EQ(Picker.verify_banner->isHidden(), C.Banner == nullptr) << C.Row;
    if (C.Banner == nullptr) continue;
    QStringList Texts;
    // The banner is searched for its child labels, and one of them must hold the whole expected
    // sentence; the joined texts are printed if none does.
    for (const QLabel* Label : Picker.verify_banner->findChildren<QLabel*>()) Texts << Label->text();
    EXPECT_TRUE(Texts.contains(u8(C.Banner))) << C.Row << " " << Texts.join(u'|').toStdString();
  }
}

TEST(TemplatePickerTextTest, NumbersDatesAndOpenableAddresses) {
  // Three digits are a minimum width: 42 gains one zero, while 1234 is not cut.
  EXPECT_EQ(tp::number_text(7), u8("#007"));
  EXPECT_EQ(tp::number_text(42), u8("#042"));
  EXPECT_EQ(tp::number_text(100), u8("#100"));
  EXPECT_EQ(tp::number_text(1234), u8("#1234"));
  EXPECT_EQ(tp::readable_checked_on(u8("2025-03-05")), u8("5 Mar 2025"));
  EXPECT_EQ(tp::readable_checked_on(u8("2024-11-20")), u8("20 Nov 2024"));
  // Text that is not an ISO date is passed through unchanged, and an empty one stays empty.
  EXPECT_EQ(tp::readable_checked_on(u8("March 2025")), u8("March 2025"));
  EXPECT_EQ(tp::readable_checked_on(QString()), QString());
  for (const char* Address : {"https://example.org/form", "http://example.org"}) {
    EXPECT_TRUE(tp::is_openable_source_url(u8(Address))) << Address;
  }
  // Other schemes, an address without a scheme and an empty string are all refused.
  for (const char* Address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", "example.org", ""}) {
    EXPECT_FALSE(tp::is_openable_source_url(u8(Address))) << Address;
  }
}

}  // namespace
}  // namespace qz
