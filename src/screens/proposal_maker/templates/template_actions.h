#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "models/grant_call.h"
#include "models/proposal.h"
#include "screens/proposal_maker/editor/editor.h"

class QTextDocument;
class QTimer;

class QWidget;

namespace qz {

struct ApplyResult;
class ProposalTemplateRepository;
class OpenProposal;
struct TemplateWidgets;

// The proposal maker's catalogue templates: the picker, a new proposal from a template, a
// template applied to the open proposal and the page numbers of a template Contents page. Owned
// by the screen, which hands it the template catalogue (the section queue reads its drafts'
// guidance from the same one, template_guidance.h); it refreshes the numbers after a pause when
// the open proposal says its pages changed.
class TemplateActions : public QObject {
  Q_OBJECT
 public:
  TemplateActions(OpenProposal& Open, const TemplateWidgets& Widgets, QWidget* Window,
                  ProposalTemplateRepository& Templates);
  ~TemplateActions() override;

  // The picker, a new proposal from a template, a template applied to the open proposal. Each is
  // true when it did what was asked; an application is under way then, made on a copy off the
  // interface thread, and ends once its text is in the editor (is_applying turns false).
  bool open_template_picker();
  // What the section queue says of its batch.
  void note_section_queue_running(bool IsRunning) { is_section_queue_running_ = IsRunning; }
  // The Contents page numbers from the editor's pages, counted after the cover; how many cells
  // changed (0 while closing, without a proposal or without a template Contents page).
  int refresh_template_contents();
  // Refreshes those numbers after a short pause (edits come in bursts); nothing without a proposal.
  void schedule_contents_refresh();
  // Whether such a refresh waits for its pause.
  bool is_contents_refresh_due() const;
  // A deep copy of the open proposal as Theme would make it: the theme's margins, the default
  // header and footer where the proposal has none, page numbers on. Public for tests: the copy only
  // sizes the pages an application lays its text out on off the interface thread, which nothing
  // on screen shows, and a test's own theme reaches it no other way.
  Proposal proposal_as_templated(const ThemeDefinition& Theme) const;
  // Puts Repository in the place of the template catalogue, which the picker and every draft's
  // guidance read; tests give the screen one of their own.
  void set_template_repository(const ProposalTemplateRepository& Repository);

 Q_SIGNALS:
  // A new proposal from a template: Record (IsNew: not stored yet) is to be opened with Call.
  void OpenWanted(const Proposal& Record, const std::optional<GrantCall>& Call, bool IsNew);

 private:
  // What the picker's two actions do.
  bool open_from_template(const QString& TemplateId);
  bool apply_template_to_current(const QString& TemplateId);
  // While a template is being applied to a copy, the editor takes no typing.
  bool is_applying() const { return is_applying_; }
  // The application's part on the interface thread, once a worker applied the template to a copy.
  struct Applying;
  struct Applied;
  void finish_applying(const Applying& Started, const QTextDocument& Copy, const ApplyResult& Result);
  void set_applying(bool IsApplying);

  OpenProposal& open_;
  const TemplateWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
  ProposalTemplateRepository& templates_;
  QTimer* contents_refresh_timer_ = nullptr;
  bool is_applying_ = false;
  // The application's hold on the editor's write lock, while it runs.
  ProposalEditor::WriteHold apply_hold_;
  bool is_section_queue_running_ = false;
};

}  // namespace qz
