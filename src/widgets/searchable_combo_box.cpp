#include "widgets/searchable_combo_box.h"

#include "core/guarded.h"
#include "core/qt_connect.h"
#include "utils/text.h"
#include "widgets/interaction_polish.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace qz::searchable_combo_box {
namespace {

constexpr int POPUP_MIN_WIDTH_PX = 320;
constexpr int POPUP_MAX_HEIGHT_PX = 360;
// Search field, margins and spacing above and around the list's rows.
constexpr int POPUP_CHROME_HEIGHT_PX = 44;
constexpr int POPUP_VISIBLE_ROWS = 8;
constexpr int ROW_MIN_HEIGHT_PX = 28;
constexpr int ROW_SIDE_INSET_PX = 8;
constexpr int SECONDARY_GAP_PX = 12;

bool is_enabled_row(const QModelIndex& Index) { return Index.flags().testFlag(Qt::ItemIsEnabled); }

}  // namespace

QString normalize_for_search(const QString& Text) {
  const QString Decomposed = Text.normalized(QString::NormalizationForm_KD);
  QString Kept;
  Kept.reserve(Decomposed.size());
  for (qsizetype I = 0; I < Decomposed.size(); ++I) {
    const QChar C = Decomposed.at(I);
    if (C.isHighSurrogate() && I + 1 < Decomposed.size() && Decomposed.at(I + 1).isLowSurrogate()) {
      const char32_t Code = QChar::surrogateToUcs4(C, Decomposed.at(I + 1));
      if (QChar::combiningClass(Code) == 0) Kept.append(Decomposed.mid(I, 2));
      ++I;
    } else if (QChar::combiningClass(C.unicode()) == 0) {
      Kept.append(C);
    }
  }
  return Kept.toLower();
}

}  // namespace qz::searchable_combo_box

namespace qz {

using namespace searchable_combo_box;

// Keeps the rows whose search text contains the normalized search text. The no-match row (the
// only row that is not enabled) always passes, so a search that finds nothing shows it alone.
class SearchableComboBox::FilterProxyModel : public QSortFilterProxyModel {
 public:
  explicit FilterProxyModel(QObject* Parent = nullptr) : QSortFilterProxyModel(Parent) {}

  void set_filter_text(const QString& Text) {
    needle_ = normalize_for_search(Text);
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override {
    if (needle_.isEmpty()) return true;
    const QModelIndex Index = sourceModel()->index(SourceRow, 0, SourceParent);
    if (!is_enabled_row(Index)) return true;
    return Index.data(ROLE_SEARCH_TEXT).toString().contains(needle_);
  }

 private:
  QString needle_;
};

// Paints a row as its label on the left, with the first match of the typed text in bold, and
// the secondary text greyed at the right. The secondary text always gets its full width; the
// label is cut at its own area's edge so the two never overlap.
// Declares its own meta-object, so the application-wide polish recognises it as this box's own
// delegate and leaves it in place.
class SearchableComboBox::RowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit RowDelegate(QObject* Parent = nullptr) : QStyledItemDelegate(Parent) {}

  // The search text as typed; normalized only when compared.
  QString HighlightText;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    guarded(QStringLiteral("searchable list: paint row"), [&] {
      if (!is_enabled_row(Index)) {
        QStyledItemDelegate::paint(Painter, Option, Index);
        return;
      }
      Painter->save();
      Painter->setClipRect(Option.rect);

      QStyleOptionViewItem Panel(Option);
      initStyleOption(&Panel, Index);
      const QWidget* Owner = qobject_cast<const QWidget*>(parent());
      QStyle* Style = Option.widget != nullptr ? Option.widget->style()
                      : Owner != nullptr       ? Owner->style()
                                               : QApplication::style();
      Style->drawPrimitive(QStyle::PE_PanelItemViewItem, &Panel, Painter, Option.widget);

      const QString Label = Index.data(Qt::DisplayRole).toString();
      const QString Secondary = Index.data(ROLE_SECONDARY_TEXT).toString();
      const bool IsHighlighted = Option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
      const QColor TextColor = Option.palette.color(QPalette::Text);
      const QColor SecondaryColor = Option.palette.color(QPalette::PlaceholderText);

      QFont RowFont = Option.font;
      if (IsHighlighted) RowFont.setBold(true);
      Painter->setFont(RowFont);

      const QRect TextArea = Option.rect.adjusted(ROW_SIDE_INSET_PX, 0, -ROW_SIDE_INSET_PX, 0);
      const int SecondaryWidth = Secondary.isEmpty() ? 0 : Painter->fontMetrics().horizontalAdvance(Secondary);
      QRect LabelArea = TextArea;
      if (!Secondary.isEmpty()) {
        Painter->setPen(SecondaryColor);
        const QRect SecondaryArea(TextArea.left() + TextArea.width() - SecondaryWidth, TextArea.top(), SecondaryWidth,
                                  TextArea.height());
        Painter->drawText(SecondaryArea, Qt::AlignRight | Qt::AlignVCenter, Secondary);
        LabelArea.setRight(LabelArea.right() - SecondaryWidth - SECONDARY_GAP_PX);
      }
      draw_label_with_bold_match(Painter, LabelArea, Label, TextColor);
      Painter->restore();
  
    });
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return guarded(QStringLiteral("searchable list: row size"), [&]() -> QSize {
      QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
      Size.setHeight(std::max(Size.height(), ROW_MIN_HEIGHT_PX));
      return Size;
  
    }).value_or(QSize());
  }

 private:
  // The match is found in the normalized label and its code-point positions are used on the
  // label as shown; where normalization changed the length (a ligature, a separate accent) the
  // bold piece shifts, which is accepted.
  void draw_label_with_bold_match(QPainter* Painter, const QRect& Rect, const QString& Label,
                                  const QColor& Color) const {
    const QString Needle = normalize_for_search(HighlightText);
    const QString NormalizedLabel = normalize_for_search(Label);
    const QFont Normal = Painter->font();
    Painter->setPen(Color);
    const qsizetype Found = Needle.isEmpty() ? -1 : NormalizedLabel.indexOf(Needle);
    if (Found < 0) {
      Painter->setFont(Normal);
      Painter->drawText(Rect, Qt::AlignLeft | Qt::AlignVCenter, Label);
      return;
    }
    const qsizetype Start = text::code_point_length(NormalizedLabel.left(Found));
    const qsizetype Length = text::code_point_length(Needle);
    const QString Before = text::cut(Label, Start);
    const QString Matched = text::cut(Label.mid(Before.size()), Length);
    const QString After = Label.mid(Before.size() + Matched.size());

    QFont Bold = Normal;
    Bold.setBold(true);
    int X = Rect.left();
    const std::pair<const QString*, const QFont*> Pieces[] = {{&Before, &Normal}, {&Matched, &Bold}, {&After, &Normal}};
    for (const auto& [Piece, Font] : Pieces) {
      if (Piece->isEmpty()) continue;
      Painter->setFont(*Font);
      QRect Area = Rect;
      Area.setLeft(X);
      if (Area.width() > 0) Painter->drawText(Area, Qt::AlignLeft | Qt::AlignVCenter, *Piece);
      X += Painter->fontMetrics().horizontalAdvance(*Piece);
    }
  }
};

SearchableComboBox::SearchableComboBox(const QString& NoMatchTemplate, QWidget* Parent)
    : QComboBox(Parent), no_match_template_(NoMatchTemplate) {
  setEditable(false);
  setInsertPolicy(QComboBox::NoInsert);
  // The application-wide interaction polish then gives the box only the hand cursor and leaves
  // its own popup alone.
  setProperty(interaction_polish::CUSTOM_DROPDOWN_POPUP_PROPERTY, true);
  source_model_ = new QStandardItemModel(this);
  setModel(source_model_);
  qz::connect(this, &QComboBox::currentIndexChanged, this, [this](int) { Q_EMIT CurrentValueChanged(current_value()); });
}

SearchableComboBox::~SearchableComboBox() {
  // While shown the model owns the no-match row; otherwise the box does.
  if (no_match_item_ != nullptr && no_match_item_->model() == nullptr) delete no_match_item_;
}

bool SearchableComboBox::is_no_match_row_shown() const {
  return no_match_item_ != nullptr && no_match_item_->model() == source_model_;
}

void SearchableComboBox::add_item(const QString& Label, const QVariant& Value, const QString& SecondaryText,
                                  const QString& ExtraSearchText) {
  auto* Item = new QStandardItem(Label);
  Item->setEditable(false);
  Item->setData(Value, ROLE_VALUE);
  Item->setData(SecondaryText, ROLE_SECONDARY_TEXT);
  QStringList Parts;
  for (const QString* Part : {&Label, &SecondaryText, &ExtraSearchText}) {
    if (!Part->isEmpty()) Parts << normalize_for_search(*Part);
  }
  Item->setData(Parts.join(u' '), ROLE_SEARCH_TEXT);
  // The no-match row, when a closed popup left it in the model, stays the last row.
  if (is_no_match_row_shown()) {
    source_model_->insertRow(no_match_item_->row(), Item);
  } else {
    source_model_->appendRow(Item);
  }
}

QVariant SearchableComboBox::current_value() const {
  const int Index = currentIndex();
  if (Index < 0) return {};
  return source_model_->index(Index, 0).data(ROLE_VALUE);
}

bool SearchableComboBox::set_current_value(const QVariant& Value) {
  for (int Row = 0; Row < source_model_->rowCount(); ++Row) {
    const QModelIndex Index = source_model_->index(Row, 0);
    // The no-match row carries no value, so a null Value would otherwise select it.
    if (!is_enabled_row(Index)) continue;
    if (Index.data(ROLE_VALUE) == Value) {
      setCurrentIndex(Row);
      return true;
    }
  }
  return false;
}

void SearchableComboBox::showPopup() {
  guarded(QStringLiteral("opening a searchable list"), [this] {
    if (source_model_->rowCount() == 0) return;
    ensure_popup_built();
    search_edit_->clear();
    proxy_model_->set_filter_text(QString());
    sync_list_selection_to_current();
    position_and_show_popup();
    search_edit_->setFocus(Qt::PopupFocusReason);
  });
}

void SearchableComboBox::ensure_popup_built() {
  if (popup_ != nullptr) return;
  popup_ = new QFrame(this, Qt::Popup);
  popup_->setFrameShape(QFrame::StyledPanel);
  popup_->setAttribute(Qt::WA_WindowPropagation);

  auto* Layout = new QVBoxLayout(popup_);
  Layout->setContentsMargins(4, 4, 4, 4);
  Layout->setSpacing(4);

  search_edit_ = new QLineEdit(popup_);
  search_edit_->setPlaceholderText(QStringLiteral("Type to search\u2026"));
  qz::connect(search_edit_, &QLineEdit::textChanged, this, &SearchableComboBox::on_search_text_changed);
  search_edit_->installEventFilter(this);
  Layout->addWidget(search_edit_);

  proxy_model_ = new FilterProxyModel(popup_);
  proxy_model_->setSourceModel(source_model_);
  delegate_ = new RowDelegate(popup_);

  list_view_ = new QListView(popup_);
  list_view_->setModel(proxy_model_);
  list_view_->setItemDelegate(delegate_);
  list_view_->setUniformItemSizes(true);
  list_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_view_->setMouseTracking(true);
  list_view_->viewport()->setCursor(Qt::PointingHandCursor);
  qz::connect(list_view_, &QListView::clicked, this, &SearchableComboBox::on_row_activated);
  list_view_->installEventFilter(this);
  Layout->addWidget(list_view_, 1);

  no_match_item_ = new QStandardItem();
  no_match_item_->setFlags(Qt::NoItemFlags);
}

void SearchableComboBox::on_search_text_changed(const QString& Text) {
  delegate_->HighlightText = Text;
  proxy_model_->set_filter_text(Text);
  int Matches = 0;
  for (int Row = 0; Row < proxy_model_->rowCount(); ++Row) {
    if (is_enabled_row(proxy_model_->mapToSource(proxy_model_->index(Row, 0)))) ++Matches;
  }
  if (Matches == 0 && !Text.isEmpty()) {
    no_match_item_->setText(QString(no_match_template_).replace(QStringLiteral("{}"), Text));
    if (!is_no_match_row_shown()) source_model_->appendRow(no_match_item_);
  } else if (is_no_match_row_shown()) {
    source_model_->takeRow(no_match_item_->row());
  }
  list_view_->viewport()->update();
  // A row that is not enabled is refused, so the no-match row alone leaves no current row.
  if (proxy_model_->rowCount() > 0) list_view_->setCurrentIndex(proxy_model_->index(0, 0));
}

void SearchableComboBox::sync_list_selection_to_current() {
  const QModelIndex Mapped = proxy_model_->mapFromSource(source_model_->index(currentIndex(), 0));
  if (Mapped.isValid()) list_view_->setCurrentIndex(Mapped);
}

void SearchableComboBox::position_and_show_popup() {
  popup_->ensurePolished();
  const int Width = std::max(width(), POPUP_MIN_WIDTH_PX);
  const int Height =
      std::min(POPUP_MAX_HEIGHT_PX, POPUP_CHROME_HEIGHT_PX + POPUP_VISIBLE_ROWS * list_view_->sizeHintForRow(0));
  popup_->setFixedSize(Width, Height);

  // Below the box; above it when there is no room below; always inside the screen's work area.
  // Positions are those of the window frame, which popups rarely have but some platforms draw.
  (void)popup_->winId();  // the native window, so its frame margins are known
  const QMargins Frame = popup_->windowHandle() != nullptr ? popup_->windowHandle()->frameMargins() : QMargins();
  const int OuterWidth = Width + Frame.left() + Frame.right();
  const int OuterHeight = Height + Frame.top() + Frame.bottom();
  QPoint Pos = mapToGlobal(QPoint(0, height()));
  QScreen* Screen = QGuiApplication::screenAt(Pos);
  if (Screen == nullptr) Screen = screen();
  if (Screen != nullptr) {
    const QRect Area = Screen->availableGeometry();
    const int Above = mapToGlobal(QPoint(0, 0)).y() - OuterHeight;
    if (Pos.y() + OuterHeight > Area.bottom() + 1 && Above >= Area.top()) Pos.setY(Above);
    Pos.setX(std::clamp(Pos.x(), Area.left(), std::max(Area.left(), Area.right() + 1 - OuterWidth)));
    Pos.setY(std::clamp(Pos.y(), Area.top(), std::max(Area.top(), Area.bottom() + 1 - OuterHeight)));
  }
  // setGeometry places the client area, unlike move(), whose frame handling varies by platform.
  popup_->setGeometry(QRect(Pos + QPoint(Frame.left(), Frame.top()), QSize(Width, Height)));
  popup_->show();
}

void SearchableComboBox::on_row_activated(const QModelIndex& ProxyIndex) { commit_proxy_index(ProxyIndex); }

void SearchableComboBox::commit_proxy_index(const QModelIndex& ProxyIndex) {
  if (!ProxyIndex.isValid()) return;
  const QModelIndex Source = proxy_model_->mapToSource(ProxyIndex);
  if (!Source.isValid() || !is_enabled_row(Source)) return;
  setCurrentIndex(Source.row());
  close_popup();
}

void SearchableComboBox::close_popup() {
  if (popup_ != nullptr) popup_->hide();
}

bool SearchableComboBox::eventFilter(QObject* Watched, QEvent* Event) {
  const bool IsOurs = popup_ != nullptr && (Watched == search_edit_ || Watched == list_view_);
  if (!IsOurs || Event->type() != QEvent::KeyPress) return QComboBox::eventFilter(Watched, Event);
  const auto HandleKey = [&] {
    switch (static_cast<QKeyEvent*>(Event)->key()) {
      case Qt::Key_Escape:
        close_popup();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        commit_proxy_index(list_view_->currentIndex());
        return true;
      case Qt::Key_Down:
      case Qt::Key_Up: {
        if (Watched != search_edit_) break;
        const int Step = static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Down ? 1 : -1;
        const int Current = list_view_->currentIndex().isValid() ? list_view_->currentIndex().row() : -1;
        const int Row = std::max(std::min(Current + Step, proxy_model_->rowCount() - 1), 0);
        list_view_->setCurrentIndex(proxy_model_->index(Row, 0));
        return true;
      }
      default:
        break;
    }
    return false;
  };
  // A key whose handling failed counts as handled: it was meant for the popup.
  return guarded(QStringLiteral("popup key"), HandleKey).value_or(true) || QComboBox::eventFilter(Watched, Event);
}

}  // namespace qz

#include "searchable_combo_box.moc"
