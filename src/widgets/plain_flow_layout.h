#pragma once

#include <QLayout>
#include <QList>

class QLayoutItem;
class QWidget;

namespace qz::plain_flow {

// Places its items left to right in the order they were added and starts a new row whenever the
// next item would not fit, so chips, buttons and cards wrap as their container is resized and
// never overlap. Every item takes exactly its size hint; one spacing value is both the gap
// within a row and the gap between rows. The height the rows need at a width comes from
// heightForWidth; the contents margins count only in minimumSize and sizeHint.
//
// The item list is a plain ordered list: takeAt hands the item (and its ownership) back and
// addItem appends, neither invalidates, so a caller that rearranges items calls update().
// The toolbar's layout (widgets/flow_layout) shares the class name, not these rules.
class FlowLayout : public QLayout {
  Q_OBJECT

 public:
  // The margin is applied to all four sides only when a parent is given; without one Qt's
  // default contents margins stay. The spacing is always applied.
  explicit FlowLayout(QWidget* parent = nullptr, int margin = 0, int spacing = 6);
  ~FlowLayout() override;

  FlowLayout(const FlowLayout&) = delete;
  FlowLayout& operator=(const FlowLayout&) = delete;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;

 private:
  // The one placement pass; with TestOnly it measures without moving anything. Returns the
  // height the rows take below rect's top.
  int do_layout(const QRect& rect, bool TestOnly) const;

  QList<QLayoutItem*> item_list_;
};

}  // namespace qz::plain_flow
