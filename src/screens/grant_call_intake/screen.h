#pragma once

#include "core/unsaved_work.h"
#include "models/grant_call.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QSpacerItem;
class QPushButton;
class QToolButton;

namespace qz {
class GrantCallForm;
class GrantCallRepository;
class NGOProfileRepository;
class HoverBoldTabWidget;
}  // namespace qz

namespace qz::grant_call_intake {

// Counts above this show as "(99+)" on the navigation rail.
inline constexpr int TAB_COUNT_DISPLAY_CEILING = 99;
// In front of the label of a tab whose form has unsaved changes.
inline constexpr auto DIRTY_TAB_PREFIX = u"\u2022 ";
inline constexpr int NEW_CALL_BUTTON_GAP = 8;

// "(<count>)" up to the ceiling, "(99+)" above it.
QString format_tab_count(int Count);
// A call title as a tab label: every "&" doubled, so it never turns into a shortcut.
QString escape_mnemonic(const QString& Text);

}  // namespace qz::grant_call_intake

namespace qz {

// The page of one tab: a placeholder until its form is first needed.
class LazyTabPage : public QWidget {
  Q_OBJECT
 public:
  explicit LazyTabPage(std::optional<GrantCall> Record, QWidget* Parent = nullptr);
  void install_form(GrantCallForm* NewForm);

  std::optional<GrantCall> Record;
  QPointer<GrantCallForm> Form;

 private:
  QLabel* placeholder_ = nullptr;
};

// Page 2: one tab per saved grant call of the organisation, each holding a grant call form
// built the first time its tab is shown.
class GrantCallIntakeScreen : public QWidget, public SavesPendingWork {
  Q_OBJECT
 public:
  explicit GrantCallIntakeScreen(QWidget* Parent = nullptr,
                                 const QString& OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID),
                                 std::shared_ptr<GrantCallRepository> Repository = nullptr);

  void reload();
  // Stores unsaved tabs first; when one cannot be stored the strip stays and the user is told.
  virtual void set_organization(const QString& OrganizationId);
  virtual QString organization_id() const;
  LazyTabPage* add_blank_call();
  // Stores every unsaved tab as a draft; names each call that was not stored.
  QStringList save_pending_changes() override;
  // The calls whose tabs hold unsaved changes, by their titles, in Call Intake ("grant call “A”
  // in Call Intake"); "changes in Call Intake" when no tab holds any.
  QString unsaved_work_name() const override;
  GrantCallForm* current_form();
  // Gives the call a tab without changing the current one; false when no saved call has that id.
  virtual bool ensure_grant_call(int GrantCallId);
  // Makes the call's tab current; false, changing nothing, when no saved call has that id.
  virtual bool open_grant_call(int GrantCallId);
  // Closes the tabs of the listed calls without asking.
  virtual void drop_grant_calls(const QList<int>& GrantCallIds);
  QStringList tab_titles() const;
  QList<QPointer<LazyTabPage>> pages() const { return pages_; }
  LazyTabPage* page_for_grant_call(int GrantCallId) const;

  HoverBoldTabWidget* tab_widget = nullptr;
  QPushButton* new_call_button = nullptr;

 Q_SIGNALS:
  void UseInProposalRequested(int GrantCallId);
  void TabCountChanged(int Count);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  QString organization_id_;

 private:
  LazyTabPage* add_tab(const std::optional<GrantCall>& Record);
  void on_close_button_clicked(QToolButton* Button);
  GrantCallForm* ensure_form(LazyTabPage* Page);
  int page_index(LazyTabPage* Page) const;
  void on_current_tab_changed(int Index);
  void on_form_title_changed(LazyTabPage* Page, const QString& Title);
  void on_form_dirty_changed(LazyTabPage* Page);
  void on_form_saved();
  void emit_tab_count();
  void on_tab_close_requested(int Index);
  void close_tab(int Index);
  // Keeps "+ New call" just after the last tab.
  void position_new_call_button();
  void sync_new_call_button_size();
  // The calls that could not be stored, by name; every form is tried.
  QStringList store_unsaved_tabs();

  std::shared_ptr<GrantCallRepository> repository_;
  // The profiles' store every form reads, made once with the screen: a form opened later, while
  // another program holds the database, has nothing to prepare.
  std::shared_ptr<NGOProfileRepository> profile_repository_;
  // Insertion order; a pointer-keyed map would walk by address.
  QList<QPointer<LazyTabPage>> pages_;
  QWidget* new_call_button_room_ = nullptr;
  QSpacerItem* new_call_button_room_spacer_ = nullptr;
};

}  // namespace qz
