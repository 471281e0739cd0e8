#pragma once

#include <functional>
#include <optional>

#include "models/proposal.h"
#include "repositories/proposal_repository.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextDocument;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// Two versions of one proposal compared: which sections were added, changed or removed, and a
// word-level difference of their texts. Stateless; reads no settings and touches no database.
// A is the older version of a pair, B the newer one.
namespace qz::version_dialogs {

// Heading text to section body, in the order each heading first appears.
using SectionBodyMap = std::vector<std::pair<QString, QString>>;

// One entry of the section comparison. Kind is "added", "changed" or "removed".
struct SectionChange {
  QString Name;
  QString Kind;
  bool operator==(const SectionChange&) const = default;
};

// A document holding ContentHtml as QTextDocument::setHtml reads it, with no other setting.
std::unique_ptr<QTextDocument> build_document(const QString& ContentHtml);

// Every heading (of any level) starts a section whose body is the texts of the blocks up to the
// next heading joined by single spaces and stripped at both ends; a table counts as its rows'
// cell texts joined by spaces, the rows joined by " | ". Text above the first heading belongs
// to no section. A heading repeated later keeps its first place and takes the later body.
SectionBodyMap section_body_map(const QString& ContentHtml);

// B's added and changed sections in B's order, then A's removed sections in A's order. A body
// counts as changed on any difference of its text.
std::vector<SectionChange> compute_section_changes(const QString& ContentHtmlA, const QString& ContentHtmlB);

// The words of the two plain texts as two HTML fragments (left: every word of A, right: every
// word of B, joined by single spaces), removed runs struck through on the "danger_soft" colour
// and added runs underlined on the "success_soft" colour of the theme in force.
std::pair<QString, QString> word_diff_html(const QString& TextA, const QString& TextB);

// A version's stored time ("2025-03-04T10:15:00") as the history shows it: the date in the
// user's date format, a comma and the time to the minute ("03/04/2025, 10:15"). A text that is
// no time is shown as stored.
QString created_at_text(const QString& CreatedAt);

}  // namespace qz::version_dialogs

namespace qz {

// Two versions of one proposal side by side: the sections that changed, the older version's
// words with removed ones struck through on the left and the newer one's with added words
// underlined on the right, scrolling together. It restores nothing itself: each pane's button
// asks for its version through RestoreRequested. Built completely in the constructor.
class CompareDialog : public QDialog {
  Q_OBJECT
 public:
  // VersionA is the older version (left pane), VersionB the newer one (right pane).
  CompareDialog(ProposalVersion VersionA, ProposalVersion VersionB, QWidget* parent = nullptr);

  QTextEdit* left_pane = nullptr;
  QTextEdit* right_pane = nullptr;

 Q_SIGNALS:
  // The Id of the version whose pane's restore button was clicked.
  void RestoreRequested(qint64 VersionId);

 private:
  QWidget* build_change_summary_bar();
  std::pair<QWidget*, QTextEdit*> build_pane(const ProposalVersion& Version, const QString& DiffHtml);
  void sync_scroll(QTextEdit* Source, QTextEdit* Target, int Value);

  ProposalVersion version_a_;
  ProposalVersion version_b_;
  bool syncing_scroll_ = false;
};

// The saved versions of one proposal, newest first, with compare, read-only view, restore,
// rename, pin/unpin and delete of the checked rows. Every read and write of the list goes through
// the version edits it is given, and a restore through its Restorer; the questions it asks go
// through the prompter in force (widgets/prompter).
class VersionHistoryDialog : public QDialog {
  Q_OBJECT
 public:
  // Starts making the version VersionId the proposal's text, whose end the restorer's owner tells
  // by restore_ended (at once or later); false when no restore could be started.
  using Restorer = std::function<bool(std::int64_t VersionId)>;
  // Reads the list at once; a list that cannot be read says so in its place, with the file and
  // what to do, and the dialog still opens. CreatedBy is recorded on the versions a restore
  // creates. Without Restore, nothing can be restored.
  VersionHistoryDialog(ProposalVersionEdits Versions, Proposal ProposalModel, QString CreatedBy,
                       QWidget* parent = nullptr, Restorer Restore = {});

  QVBoxLayout* list_container = nullptr;
  QPushButton* compare_button = nullptr;
  QPushButton* open_button = nullptr;
  QPushButton* restore_button = nullptr;
  QPushButton* rename_button = nullptr;
  QPushButton* pin_button = nullptr;
  QPushButton* delete_button = nullptr;

  // What the last read of the list could not read, as the dialog shows it; "" when it was read.
  const QString& read_failure() const { return read_failure_; }
  // The versions as last read, newest first.
  const std::vector<ProposalVersion>& versions() const { return versions_; }
  // The row checkbox of each listed version with its version Id, in list order.
  const std::vector<std::pair<std::int64_t, QCheckBox*>>& checkboxes_by_version_id() const {
    return checkboxes_by_version_id_;
  }
  // The proposal as it stands after the last restore made here.
  const Proposal& proposal() const { return proposal_; }
  // Called by a receiver of ProposalRestored while the signal is delivered, when the restored text
  // is not in place yet: the box that confirms the restore then waits for that receiver, which
  // shows it (show_restored_notice) once the text is there.
  void hold_restored_notice() { is_restored_notice_held_ = true; }
  // The box that confirms a restore ("Restored"), over Parent.
  static void show_restored_notice(QWidget* Parent);
  // The restore asked for ended: Restored is the proposal as restored, none when nothing was
  // restored, with what the user is told in Failure ("" when there is nothing more to say than
  // that). Nothing when no restore was asked for.
  void restore_ended(const std::optional<Proposal>& Restored, const QString& Failure);
  // While a restore asked for runs, its buttons wait and the dialog says so; a close asked for
  // meanwhile closes it once the restore has ended and said how it went.
  bool is_restoring() const { return is_restoring_; }
  void done(int Result) override;

 Q_SIGNALS:
  // Once per completed restore, after the list was reloaded, with the restored proposal.
  void ProposalRestored(const qz::Proposal& Restored);

 private:
  void reload_versions();
  QWidget* build_version_row(const ProposalVersion& Version);
  std::vector<std::int64_t> selected_version_ids() const;
  std::vector<ProposalVersion> selected_versions() const;
  void on_compare_clicked();
  void on_open_clicked();
  void on_restore_clicked();
  void on_rename_clicked();
  void on_pin_clicked();
  void on_delete_clicked();
  void restore_from_compare(qint64 VersionId);
  void do_restore(std::int64_t VersionId);
  void set_restoring(bool IsRestoring);

  // Runs a write of the version list, waiting only a moment for a database another program
  // holds; a failure is shown over the dialog. False when it failed.
  bool write_versions(const QString& WhatFailed, const std::function<void()>& Write);

  ProposalVersionEdits repository_;
  QString read_failure_;
  Restorer restore_;
  bool is_restored_notice_held_ = false;
  bool is_restoring_ = false;
  // A close asked for while a restore ran, with its result.
  std::optional<int> close_asked_;
  QLabel* restoring_label_ = nullptr;
  Proposal proposal_;
  QString created_by_;
  std::vector<ProposalVersion> versions_;
  std::vector<std::pair<std::int64_t, QCheckBox*>> checkboxes_by_version_id_;
};

}  // namespace qz
