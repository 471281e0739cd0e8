#pragma once

#include <QEvent>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QApplication;
class QLabel;
class QWidget;

// Every control carries an accessible name, the text a screen reader announces for it. Most
// names are derived from what a control already shows by the naming filter below; glyph-only
// controls are named by hand with name_control, and audit_unnamed_controls lists those still
// without a name.
namespace qz::accessibility {

// The boolean property a naming policy sets to true on a widget it has just named, and
// name_control sets to false. Nothing reads it back: a hand-set name wins because the policies
// never replace a name that is present.
inline constexpr const char* DERIVED_NAME_PROPERTY = "IsAccessibleNameDerived";

// A visible text cleaned for reading aloud: each "&&" read as one "&" and every other "&" (a
// mnemonic) removed; white space trimmed; then, while it starts with a character that is
// neither a letter or digit nor "(", "[", a double quote or an apostrophe, that character and
// the white space after it go; last, trailing colons, then trailing asterisks (the required
// marker), then surrounding white space are removed. "✏️ Rewrite:" gives "Rewrite".
QString strip_decoration(const QString& Text);

// Gives Widget the accessible name Name (even an empty one) and, when not empty, the description
// Description, and records that the name was set by hand. Returns Widget, so the call can stand
// inside the one that adds the widget to its layout.
QWidget* name_control(QWidget* Widget, const QString& Name, const QString& Description = {});

// One unnamed interactive control: its most derived class name and the best text to find it by
// (object name, else a button's text, else a line edit's placeholder, else "<no text>").
struct UnnamedControl {
  QString ClassName;
  QString Identifier;
  bool operator==(const UnnamedControl&) const = default;
};

// Every button, combo box, item view and text field below Root (Root itself excluded, hidden and
// disabled ones included) whose accessible name is empty, in the order findChildren gives them.
std::vector<UnnamedControl> audit_unnamed_controls(QWidget* Root);

// The text rules the naming policies rest on; used by this module and its tests only.
namespace detail {
// Whether Text, cleaned of decoration, still holds a letter or digit (by code point).
bool is_meaningful_text(const QString& Text);
// Whether the trimmed label text ends with the required marker "*".
bool is_required_label(const QString& Text);
// A placeholder worded as an example: kept when it already says so, else "Example: " + text.
QString placeholder_description(const QString& PlaceholderText);
// The QLabel that the parent widget's own QFormLayout pairs with Field in its row, or null.
QLabel* form_label_for(QWidget* Field);
// The name of a widget's most derived class, without the program's namespace.
QString class_name(const QObject* Object);
}  // namespace detail

}  // namespace qz::accessibility

namespace qz {

// One rule about how one kind of widget gets its accessible name.
class AccessibilityPolicy {
 public:
  virtual ~AccessibilityPolicy() = default;
  virtual bool matches(QWidget* Widget) const = 0;
  virtual void apply(QWidget* Widget) const = 0;
};

// Any combo box: its form label, else its current text; "Required" only with a marked label.
class ComboNamePolicy : public AccessibilityPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// Any button: its own text, else its tooltip.
class ButtonNamePolicy : public AccessibilityPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// Line edits and text edits: the form label (made the field's buddy), else a line edit's
// placeholder; "Required" and the placeholder's example wording as the description.
class FieldNamePolicy : public AccessibilityPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// Lists, tables and trees: their object name, else their class name.
class ItemViewNamePolicy : public AccessibilityPolicy {
 public:
  bool matches(QWidget* Widget) const override;
  void apply(QWidget* Widget) const override;
};

// The first matching policy of an ordered list, more specific policies first.
class AccessibilityPolicyFactory {
 public:
  // An empty list means the default one: combo box, button, field, item view.
  explicit AccessibilityPolicyFactory(std::vector<std::shared_ptr<AccessibilityPolicy>> Policies = {});
  AccessibilityPolicy* policy_for(QWidget* Widget) const;

 private:
  std::vector<std::shared_ptr<AccessibilityPolicy>> policies_;
};

// Applies the naming policy of each widget at its Polish and Show events; never consumes one.
class AccessibilityFilter : public QObject {
  Q_OBJECT
 public:
  // The only events it acts on.
  static constexpr std::array<QEvent::Type, 2> WATCHED_EVENT_TYPES{QEvent::Polish, QEvent::Show};

  explicit AccessibilityFilter(QObject* Parent = nullptr, std::shared_ptr<AccessibilityPolicyFactory> Factory = {});
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::shared_ptr<AccessibilityPolicyFactory> factory_;
};

namespace accessibility {
// Installs the naming filter on the application once; every later call returns that filter.
AccessibilityFilter* install_accessibility(QApplication& Application);
}  // namespace accessibility

}  // namespace qz
