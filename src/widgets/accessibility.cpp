/*
 * Gives widgets accessible names drawn from what they already show, and lists the interactive ones
 * still without a name. install_accessibility puts one AccessibilityFilter on the application; at
 * a watched event the filter asks its factory for the first policy that matches the widget and
 * applies it. The policies take text from form labels, captions, tooltips or placeholders through
 * the detail helpers and clean it with strip_decoration. They set a name only while the present
 * one is empty, so repeated events do no harm and a widget still unnamed gets another try at its
 * next event.
 */
#include "widgets/accessibility.h"

#include "core/guarded.h"
#include "utils/text.h"
#include "widgets/interaction_polish.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace qz::accessibility {

namespace {

const QString REQUIRED_MARKER = QStringLiteral("*");
const QString REQUIRED_DESCRIPTION = QStringLiteral("Required");
const QString EXAMPLE_PREFIX = QStringLiteral("Example: ");
const QString NO_TEXT = QStringLiteral("<no text>");

// The only leading characters other than letters and digits that stay at the start of a name.
bool is_kept_leading(char32_t CodePoint) {
  return CodePoint == U'(' || CodePoint == U'[' || CodePoint == U'"' || CodePoint == U'\'';
}

// Text must not be empty, as its first character is read without a check; strip_decoration calls
// this only inside its non-empty loop. A surrogate pair is joined so that an emoji is judged as
// one character, while a lone surrogate comes back as its own value.
char32_t first_code_point(const QString& Text) {
  if (Text.size() > 1 && Text.at(0).isHighSurrogate() && Text.at(1).isLowSurrogate())
    return QChar::surrogateToUcs4(Text.at(0), Text.at(1));
  return Text.at(0).unicode();
}

bool is_text_input(const QWidget* Widget) {
  return qobject_cast<const QLineEdit*>(Widget) != nullptr || qobject_cast<const QTextEdit*>(Widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(Widget) != nullptr;
}

// Covers the same kinds of widget as the four default policies. A policy for a further kind needs
// that kind added here too, or the audit will not report its unnamed widgets.
bool is_interactive(const QWidget* Widget) {
  return qobject_cast<const QAbstractButton*>(Widget) != nullptr || qobject_cast<const QComboBox*>(Widget) != nullptr ||
         qobject_cast<const QAbstractItemView*>(Widget) != nullptr || is_text_input(Widget);
}

void set_derived_name(QWidget* Widget, const QString& Name) {
  Widget->setAccessibleName(Name);
  Widget->setProperty(DERIVED_NAME_PROPERTY, true);
}

// The QPointer becomes null when the filter is deleted along with its parent application, so the
// next install_accessibility call creates a new filter instead of returning a dangling pointer.
QPointer<AccessibilityFilter>& installed_filter() {
  static QPointer<AccessibilityFilter> Filter;
  return Filter;
}

}  // namespace

QString strip_decoration(const QString& Text) {
  QString Result = text::strip(interaction_polish::visible_action_text(Text));
  // For "✏️ Rewrite:" the first pass drops the pencil, the second drops the invisible variation
  // selector and the space after it, and the loop stops at "R". A text made only of decoration
  // ends up empty.
  while (!Result.isEmpty()) {
    const char32_t First = first_code_point(Result);
    if (QChar::isLetterOrNumber(First) || is_kept_leading(First)) break;
    // A code point above U+FFFF fills two QChars, and both must go together or half a pair would
    // be left at the front.
    Result = text::lstrip(Result.mid(QChar::requiresSurrogates(First) ? 2 : 1));
  }
  // Colons go before asterisks, so "Name *:" loses both and the last strip removes the space left
  // between them. In the other order the colon would shield the asterisk.
  Result = text::rstrip(Result, QStringLiteral(":"));
  Result = text::rstrip(Result, REQUIRED_MARKER);
  return text::strip(Result);
}

QWidget* name_control(QWidget* Widget, const QString& Name, const QString& Description) {
  if (Widget == nullptr) return Widget;
  Widget->setAccessibleName(Name);
  // An empty description leaves an earlier one in place instead of clearing it.
  if (!Description.isEmpty()) Widget->setAccessibleDescription(Description);
  Widget->setProperty(DERIVED_NAME_PROPERTY, false);
  return Widget;
}

std::vector<UnnamedControl> audit_unnamed_controls(QWidget* Root) {
  std::vector<UnnamedControl> Findings;
  if (Root == nullptr) return Findings;
  // The search covers the whole subtree, so controls that Qt builds inside others, such as the
  // line edit of an editable combo box, are checked as well.
  for (QWidget* Widget : Root->findChildren<QWidget*>()) {
    if (!is_interactive(Widget) || !Widget->accessibleName().isEmpty()) continue;
    QString Identifier = Widget->objectName();
    if (Identifier.isEmpty()) {
      if (auto* Button = qobject_cast<QAbstractButton*>(Widget)) Identifier = Button->text();
    }
    if (Identifier.isEmpty()) {
      if (auto* Edit = qobject_cast<QLineEdit*>(Widget)) Identifier = Edit->placeholderText();
    }
    if (Identifier.isEmpty()) Identifier = NO_TEXT;
    Findings.push_back({detail::class_name(Widget), Identifier});
  }
  return Findings;
}

namespace detail {

// Policies ask this before using a text as a name, since a glyph-only caption would be cleaned to
// nothing. Brackets and quotes that strip_decoration keeps do not count by themselves: "(*)" is
// left as it is but holds no letter or digit.
bool is_meaningful_text(const QString& Text) {
  const QString Cleaned = strip_decoration(Text);
  const QList<uint> CodePoints = Cleaned.toUcs4();
  return std::any_of(CodePoints.begin(), CodePoints.end(), [](uint C) { return QChar::isLetterOrNumber(char32_t(C)); });
}

// The asterisk must be the last character after trimming: "Email *" counts, "Email *:" does not.
bool is_required_label(const QString& Text) { return text::strip(Text).endsWith(REQUIRED_MARKER); }

QString placeholder_description(const QString& PlaceholderText) {
  const QString Trimmed = text::strip(PlaceholderText);
  const QString Lowered = Trimmed.toLower();
  // Only the comparison uses lower case; the returned text keeps its own. "E.g. Paris" comes back
  // unchanged and "Paris" becomes "Example: Paris".
  for (const char* Start : {"e.g", "eg.", "example", "for example"}) {
    if (Lowered.startsWith(QLatin1String(Start))) return Trimmed;
  }
  return EXAMPLE_PREFIX + Trimmed;
}

QLabel* form_label_for(QWidget* Field) {
  if (Field == nullptr) return nullptr;
  QWidget* Parent = Field->parentWidget();
  if (Parent == nullptr) return nullptr;
  auto* Form = qobject_cast<QFormLayout*>(Parent->layout());
  if (Form == nullptr) return nullptr;
  for (int Row = 0; Row < Form->rowCount(); ++Row) {
    QLayoutItem* FieldItem = Form->itemAt(Row, QFormLayout::FieldRole);
    // Only a field placed directly in the row matches. Inside a nested layout the row's item has
    // no widget, and inside a container widget the field has another parent.
    if (FieldItem == nullptr || FieldItem->widget() != Field) continue;
    QLayoutItem* LabelItem = Form->itemAt(Row, QFormLayout::LabelRole);
    if (LabelItem != nullptr) {
      if (auto* Label = qobject_cast<QLabel*>(LabelItem->widget())) return Label;
    }
  }
  return nullptr;
}

QString class_name(const QObject* Object) {
  QString Name = QString::fromLatin1(Object->metaObject()->className());
  // Drops the four characters of "qz::", so "qz::CardGrid" gives "CardGrid"; Qt's own class names
  // pass unchanged.
  if (Name.startsWith(QLatin1String("qz::"))) Name = Name.mid(4);
  return Name;
}

}  // namespace detail

}  // namespace qz::accessibility

namespace qz {

using namespace accessibility;
using namespace accessibility::detail;

bool ComboNamePolicy::matches(QWidget* Widget) const { return qobject_cast<QComboBox*>(Widget) != nullptr; }

void ComboNamePolicy::apply(QWidget* Widget) const {
  auto* Combo = qobject_cast<QComboBox*>(Widget);
  if (Combo == nullptr || !Combo->accessibleName().isEmpty()) return;
  QLabel* Label = form_label_for(Combo);
  if (Label != nullptr && is_meaningful_text(Label->text())) {
    // A label "Language *" gives the name "Language" and, unless a description is already set, the
    // description "Required".
    set_derived_name(Combo, strip_decoration(Label->text()));
    if (is_required_label(Label->text()) && Combo->accessibleDescription().isEmpty())
      Combo->setAccessibleDescription(REQUIRED_DESCRIPTION);
  } else if (is_meaningful_text(Combo->currentText())) {
    // This name is not renewed when the selection changes, because by then the accessible name is
    // no longer empty.
    set_derived_name(Combo, strip_decoration(Combo->currentText()));
  }
}

bool ButtonNamePolicy::matches(QWidget* Widget) const { return qobject_cast<QAbstractButton*>(Widget) != nullptr; }

void ButtonNamePolicy::apply(QWidget* Widget) const {
  auto* Button = qobject_cast<QAbstractButton*>(Widget);
  if (Button == nullptr || !Button->accessibleName().isEmpty()) return;
  // A caption such as "✕" holds no letter or digit, so the tooltip is tried next. If that fails
  // too, the button stays unnamed for audit_unnamed_controls to find.
  if (is_meaningful_text(Button->text())) {
    set_derived_name(Button, strip_decoration(Button->text()));
  } else if (!Button->toolTip().isEmpty() && is_meaningful_text(Button->toolTip())) {
    set_derived_name(Button, strip_decoration(Button->toolTip()));
  }
}

bool FieldNamePolicy::matches(QWidget* Widget) const { return is_text_input(Widget); }

void FieldNamePolicy::apply(QWidget* Widget) const {
  QStringList Parts;
  if (QLabel* Label = form_label_for(Widget)) {
    // The buddy link lets the label's mnemonic move the focus to the field. A buddy set elsewhere
    // is kept.
    if (Label->buddy() == nullptr) Label->setBuddy(Widget);
    if (Widget->accessibleName().isEmpty() && is_meaningful_text(Label->text()))
      set_derived_name(Widget, strip_decoration(Label->text()));
    if (is_required_label(Label->text())) Parts << REQUIRED_DESCRIPTION;
  }
  if (auto* Edit = qobject_cast<QLineEdit*>(Widget); Edit != nullptr && !Edit->placeholderText().isEmpty()) {
    Parts << placeholder_description(Edit->placeholderText());
    if (Widget->accessibleName().isEmpty()) set_derived_name(Widget, strip_decoration(Edit->placeholderText()));
  }
  // The description is checked apart from the name, so a field named by hand can still receive
  // one. A line edit labelled "City *" with the placeholder "Paris" gets "Required. Example:
  // Paris".
  if (!Parts.isEmpty() && Widget->accessibleDescription().isEmpty())
    Widget->setAccessibleDescription(Parts.join(QStringLiteral(". ")));
}

bool ItemViewNamePolicy::matches(QWidget* Widget) const { return qobject_cast<QAbstractItemView*>(Widget) != nullptr; }

void ItemViewNamePolicy::apply(QWidget* Widget) const {
  if (!Widget->accessibleName().isEmpty()) return;
  // The class name is the last resort, so a view handled here does not stay unnamed.
  set_derived_name(Widget, Widget->objectName().isEmpty() ? class_name(Widget) : Widget->objectName());
}

AccessibilityPolicyFactory::AccessibilityPolicyFactory(std::vector<std::shared_ptr<AccessibilityPolicy>> Policies)
    : policies_(std::move(Policies)) {
  if (policies_.empty())
    policies_ = {std::make_shared<ComboNamePolicy>(), std::make_shared<ButtonNamePolicy>(),
                std::make_shared<FieldNamePolicy>(), std::make_shared<ItemViewNamePolicy>()};
}

// The factory keeps ownership of the returned policy. Null means that no policy matches, and the
// filter then leaves the widget alone.
AccessibilityPolicy* AccessibilityPolicyFactory::policy_for(QWidget* Widget) const {
  for (const auto& Policy : policies_) {
    if (Policy->matches(Widget)) return Policy.get();
  }
  return nullptr;
}

// A null Factory is replaced by a default one, so eventFilter can use factory_ without a check.
AccessibilityFilter::AccessibilityFilter(QObject* Parent, std::shared_ptr<AccessibilityPolicyFactory> Factory)
    : QObject(Parent), factory_(Factory ? std::move(Factory) : std::make_shared<AccessibilityPolicyFactory>()) {}

bool AccessibilityFilter::eventFilter(QObject* Watched, QEvent* Event) {
  // An application-wide filter sees the events of every object in the main thread, so the cheap
  // type test comes first.
  if (std::find(WATCHED_EVENT_TYPES.begin(), WATCHED_EVENT_TYPES.end(), Event->type()) == WATCHED_EVENT_TYPES.end()) return false;
  // This test is what makes the static_cast below valid.
  if (!Watched->isWidgetType()) return false;
  auto* Widget = static_cast<QWidget*>(Watched);
  // A naming rule that fails leaves the widget unnamed, and is logged; it never disturbs the event.
  guarded(QStringLiteral("accessible names"), [&] {
    if (AccessibilityPolicy* Policy = factory_->policy_for(Widget)) Policy->apply(Widget);
  });
  return false;
}

namespace accessibility {

AccessibilityFilter* install_accessibility(QApplication& Application) {
  QPointer<AccessibilityFilter>& Filter = installed_filter();
  if (Filter.isNull()) {
    Filter = new AccessibilityFilter(&Application);
    Application.installEventFilter(Filter);
  }
  return Filter;
}

}  // namespace accessibility

}  // namespace qz
