#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace qz {

class OpenProposal;
struct PageFurnitureWidgets;

// The page furniture commands that open a dialog: the header and footer, the theme, the print
// preview and the editor of an inserted chart. Owned by the screen, handed the open proposal and
// the widgets it works on; the pages are laid out again through editor/page_setup.h.
class PageFurnitureDialogs : public QObject {
  Q_OBJECT
 public:
  PageFurnitureDialogs(OpenProposal& Open, const PageFurnitureWidgets& Widgets, QWidget* Window);

  // The document tools of the ribbon; each first requires an open proposal.
  void on_header_footer_clicked();
  void on_theme_clicked();
  void on_preview_clicked();
  // A double-click on a visual: its record in the visual editor, drawn again in place on Save.
  void on_visual_edit_requested(int Position, const QString& VisualId);

 Q_SIGNALS:
  // The look of the whole document changed (a theme was chosen).
  void StyleChanged();
  // A chart was drawn again: a taller or shorter picture can move later headings to other pages.
  void PagesMoved();

 private:
  OpenProposal& open_;
  const PageFurnitureWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
};

}  // namespace qz
