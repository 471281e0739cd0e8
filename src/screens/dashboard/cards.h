#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "services/calls/dashboard_metrics.h"

class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

// The blocks of the landing screen. Every card renders rows the dashboard screen hands it; none
// reads the database, and every click is a signal the screen turns into navigation.
namespace qz::dashboard_cards {

inline constexpr int CARD_RADIUS = 10;
inline constexpr int CARD_PADDING = 14;
inline constexpr int HERO_MIN_HEIGHT = 210;
inline constexpr int STRIP_MIN_WIDTH = 260;
inline constexpr int STRIP_MAX_WIDTH = 360;
inline constexpr int RING_DIAMETER = 74;
inline constexpr int RING_THICKNESS = 9;
inline constexpr int TILE_WIDTH = 248;
inline constexpr int TILE_PILL_WIDTH = 22;
inline constexpr int TILE_NAME_PADDING = 30;

// Status kind to (text token, background token), and to its glyph; the four kinds in order.
const std::vector<std::pair<QString, std::pair<QString, QString>>>& KIND_TOKENS();
const std::vector<std::pair<QString, QString>>& KIND_GLYPHS();
// The glyph of Kind; empty for a kind the table does not list.
QString kind_glyph(const QString& Kind);

// (text colour, background colour) of Kind; any other kind takes the neutral pair.
std::pair<QString, QString> kind_colors(const QString& Kind);
// The one way a card makes a text label: a tier font, a token colour, no fill of its own.
QLabel* make_label(const QString& Text, const QString& Tier = QStringLiteral("medium"), bool IsBold = false,
                   const QString& ColorToken = QStringLiteral("text"), bool Wraps = false);
// As make_label, on one line that ends in "…" when the label is narrower than its text.
QLabel* make_elided_label(const QString& Text, const QString& Tier, bool IsBold,
                          const QString& ColorToken = QStringLiteral("text"));
// A status chip carrying glyph, word and the kind's colours.
QLabel* make_pill(const QString& Text, const QString& Kind);
// Empties Layout at every depth: widgets leave the screen at once and are deleted later.
void clear_layout(QLayout* Layout);

// A frame whose press runs OnPress (any button, at the press, consumed); without one a press
// goes on as usual.
class PressableFrame : public QFrame {
 public:
  explicit PressableFrame(QWidget* Parent = nullptr) : QFrame(Parent) {}
  std::function<void()> on_press_;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
};

// The painted completeness ring: a track, a success arc clockwise from twelve o'clock, and the
// percentage in the middle.
class CompletenessRing : public QWidget {
 public:
  explicit CompletenessRing(QWidget* Parent = nullptr);
  // Truncates toward zero, then clamps to 0..100.
  void set_percent(double Percent);
  int percent() const { return percent_; }
  // The rectangle the arc is drawn on, and the arc's span in sixteenths of a degree.
  QRect arc_rect() const;
  int span() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  int percent_ = 0;
};

}  // namespace qz::dashboard_cards

namespace qz {

// The framed surface of the small cards: an optional header band with the title and an action
// link, and a body layout below.
class Card : public QFrame {
  Q_OBJECT
 public:
  explicit Card(const QString& Title = {}, const QString& ActionText = {}, QWidget* Parent = nullptr);
  QVBoxLayout* body() const { return layout_; }
  QPushButton* action_button = nullptr;

 private:
  QVBoxLayout* layout_ = nullptr;
};

// The filled block of the dashboard: the nearest deadlines, or the proposals to resume.
class HeroCard : public QFrame {
  Q_OBJECT
 public:
  explicit HeroCard(QWidget* Parent = nullptr);
  void show_deadlines(const std::vector<DeadlineRow>& Rows);
  void show_proposals(const std::vector<ProposalRow>& Rows);
  QLabel* eyebrow() const { return eyebrow_; }
  QLabel* title() const { return title_; }
  QVBoxLayout* rows_host() const { return rows_host_; }

 Q_SIGNALS:
  void RowActivated(const QString& Kind, int Id);

 private:
  void reset(const QString& Eyebrow);
  QFrame* deadline_row(const DeadlineRow& Row);
  QFrame* proposal_row(const ProposalRow& Row);
  QVBoxLayout* layout_ = nullptr;
  QLabel* eyebrow_ = nullptr;
  QLabel* title_ = nullptr;
  QVBoxLayout* rows_host_ = nullptr;
};

// The profile's completeness as a ring with the next items to fill; hidden when complete.
class CompletenessCard : public Card {
  Q_OBJECT
 public:
  explicit CompletenessCard(QWidget* Parent = nullptr);
  void set_completeness(const CompletenessSummary& Summary);
  dashboard_cards::CompletenessRing* ring = nullptr;
  QLabel* missing() const { return missing_; }

 Q_SIGNALS:
  void OpenProfileRequested();

 private:
  QLabel* missing_ = nullptr;
};

// The certificates and audit documents that need attention, each with glyph and words.
class ComplianceCard : public Card {
  Q_OBJECT
 public:
  explicit ComplianceCard(QWidget* Parent = nullptr);
  void set_rows(const std::vector<ComplianceRow>& Rows);
  QVBoxLayout* rows() const { return rows_; }

 Q_SIGNALS:
  void OpenDocumentsRequested();

 private:
  QVBoxLayout* rows_ = nullptr;
};

// The latest proposals in aligned columns under a heading line.
class RecentProposalsCard : public Card {
  Q_OBJECT
 public:
  explicit RecentProposalsCard(QWidget* Parent = nullptr);
  void set_rows(const std::vector<ProposalRow>& Rows);
  QVBoxLayout* rows() const { return rows_; }

 Q_SIGNALS:
  void ProposalActivated(int ProposalId);
  void OpenLibraryRequested();

 private:
  static QWidget* header_row();
  QWidget* proposal_row(const ProposalRow& Row);
  QVBoxLayout* rows_ = nullptr;
};

// One organisation of the tile strip; fixed at construction.
class OrganizationTile : public QFrame {
  Q_OBJECT
 public:
  OrganizationTile(const OrganizationSummary& Summary, bool IsSelected, QWidget* Parent = nullptr);
  const QString organization_id;
  const bool is_selected;
  QLabel* name_label = nullptr;

 Q_SIGNALS:
  void Clicked(const QString& OrganizationId);

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
};

}  // namespace qz
