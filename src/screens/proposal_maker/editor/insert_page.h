#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QComboBox;
class QRadioButton;

namespace qz {
struct NGOProfile;
}

// The ready-made pages a writer can insert into a proposal, each a piece of rich-text HTML
// filled from the organisation profile. Pure functions of their arguments, the clock (the
// cover's date) and whether the picture files exist.
namespace qz::insert_page {

// Opens every inserted page; the editor starts the inserted content on a new page.
inline constexpr const char* PAGE_BREAK_HTML = "<div style=\"page-break-before:always;\"></div>";

struct PageType {
  QString Key;
  QString Label;
  // The menu entry's tool tip; empty for the blank page and the section break.
  QString Hint;
};

// The insertable page kinds in menu order: "ngo_cover", "gallery", "blank", "index_toc",
// "section_break", "annexure".
const std::vector<PageType>& PAGE_TYPES();

// Where a page goes, as InsertPositionDialog::selected_mode() answers.
inline constexpr const char* INSERT_MODE_CURSOR = "cursor";
inline constexpr const char* INSERT_MODE_BEFORE_SECTION = "before_section";
inline constexpr const char* INSERT_MODE_END = "end";

// The img element of an existing picture file, referenced by its absolute file: address;
// empty when the path is empty or names nothing.
QString image_tag(const QString& FilePath, int MaxWidthPx = 480);

QString build_ngo_cover_page_html(const NGOProfile& Profile, const QString& ProposalTitle, const QString& DonorName);
QString build_gallery_page_html(const NGOProfile& Profile);
QString build_blank_page_html();
QString build_section_break_html();
QString build_annexure_page_html(const NGOProfile& Profile);

// Asks where an inserted page goes: at the caret (the default), before one of SectionNames
// (offered only when there are any) or at the end of the document.
class InsertPositionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit InsertPositionDialog(const QStringList& SectionNames, QWidget* Parent = nullptr);
  // INSERT_MODE_BEFORE_SECTION, INSERT_MODE_END or INSERT_MODE_CURSOR.
  QString selected_mode() const;
  // The section current in the list, whatever the mode; empty without sections.
  QString selected_section() const;

  QRadioButton* at_cursor_radio = nullptr;
  QRadioButton* before_section_radio = nullptr;
  QRadioButton* end_of_document_radio = nullptr;
  QComboBox* section_combo = nullptr;

 private:
  QButtonGroup* group_ = nullptr;
};

}  // namespace qz::insert_page
