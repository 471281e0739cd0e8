// The proposal maker's template actions: the picker, a new proposal built from a catalogue
// template, a template applied to the open proposal and the page numbers of a template Contents
// page.
#include "core/background_task.h"
#include "core/qt_connect.h"
#include "core/crash_logger.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/editor/contents_numbers.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/page_setup.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/grant_call_choice.h"
#include "screens/proposal_maker/templates/template_widgets.h"
#include "screens/proposal_maker/templates/apply.h"
#include "screens/proposal_maker/templates/picker_dialog.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "services/document/clone.h"
#include "services/document/proposal_sections.h"
#include "services/templates/document.h"
#include "services/visuals/store.h"
#include "utils/numbers.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QApplication>
#include <QComboBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <exception>

namespace qz {
namespace {

using namespace proposal_maker_screen;

constexpr int NEW_PROPOSAL_TOAST_MS = 9000;
constexpr int APPLIED_TOAST_MS = 10000;
// Stands in as the stored title when no grant call gives one. apply_template_to_current compares
// against the same text, so a proposal still carrying it counts as having no title.
const char* const UNTITLED = "Untitled Proposal";

// The texts hold characters beyond ASCII, such as curly quotes and dashes, so they are read as
// UTF-8 instead of through QLatin1String.
QString u8(const char* Text) { return QString::fromUtf8(Text); }


// The wait cursor for the length of one blocking build, removed on every path.
class WaitCursor {
 public:
  // Qt keeps override cursors on a stack, so this push needs exactly one matching restore, which
  // the destructor makes even when the build throws.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time and pop an entry that belongs to someone else,
  // for instance the busy cursor of set_applying.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString count(qsizetype N) { return QString::number(N); }

// Builds the toast from the counts in Result. Kept and added are named even at zero, the other
// parts only when something happened: 5 kept, 3 added and 2 moved read "kept 5 section(s) as
// written, added 3, re-ordered 2 to match the template", followed by the restyling sentence.
QString applied_summary(const ProposalTemplate& Template, const ThemeDefinition& Theme,
                        const ApplyResult& Result) {
  QString Text = u8("Applied \u201c") + Template.Name + u8("\u201d: kept ") + count(Result.KeptSectionNames.size()) +
                 u8(" section(s) as written, added ") + count(Result.AddedSectionNames.size());
  if (!Result.MovedSectionNames.isEmpty()) {
    Text += u8(", re-ordered ") + count(Result.MovedSectionNames.size()) + u8(" to match the template");
  }
  if (!Result.MergedSectionNames.isEmpty()) {
    Text += u8(", merged ") + count(Result.MergedSectionNames.size()) + u8(" duplicate section(s)");
  }
  if (Result.MergedContentsPages > 0) {
    Text += u8(", removed ") + count(Result.MergedContentsPages) + u8(" extra Contents page(s)");
  }
  if (Result.IsCoverFitted) Text += u8(", sized the cover to fill page 1");
  if (!Result.RemovedSectionNames.isEmpty()) {
    Text += u8(", removed ") + count(Result.RemovedSectionNames.size()) +
            u8(" empty section(s) from the previous template");
  }
  // The promise of an earlier version holds because apply_template_to_current stops unless
  // save_version succeeded first.
  Text += u8(". Restyled to ") + Theme.Name + u8(": body text ") + Theme.BodyFontFamily + u8(" ") +
          numbers::format_g(Result.BodyPointSize, 6) +
          u8(" pt. Ctrl+Z takes the document back; the version before is in Version History.");
  if (Result.SampleVisualCount > 0) {
    Text += u8(" ") + count(Result.SampleVisualCount) + u8(" new chart(s) show sample figures \u2014 double-click to edit.");
  }
  return Text;
}

}  // namespace

// Only references are stored here. The editor and the grant-call box in Widgets are still null at
// this point, so they may be used in the methods but not in this constructor.
TemplateActions::TemplateActions(OpenProposal& Open, const TemplateWidgets& Widgets, QWidget* Window,
                                 ProposalTemplateRepository& Templates)
    : open_(Open), widgets_(Widgets), window_(Window), templates_(Templates) {
  contents_refresh_timer_ = new QTimer(this);
  // Named, so that what waits for the numbers can tell a refresh still to come.
  contents_refresh_timer_->setObjectName(QStringLiteral("ContentsRefreshTimer"));
  // Starting a running timer begins its pause again, so a burst of edits ends in one refresh, a
  // full pause after the last edit.
  contents_refresh_timer_->setSingleShot(true);
  qz::connect(contents_refresh_timer_, &QTimer::timeout, this, [this] {
    // Checked again on firing, because the proposal may have begun to close since the refresh was
    // scheduled.
    if (!open_.is_ending() && !is_applying_) refresh_template_contents();
  });
}

bool TemplateActions::is_contents_refresh_due() const { return contents_refresh_timer_->isActive(); }

void TemplateActions::schedule_contents_refresh() {
  // A request made during an application is dropped, not remembered; finish_applying schedules a
  // fresh one once the new text is in the editor.
  if (!open_.is_open() || is_applying_) return;
  contents_refresh_timer_->start(proposal_maker_screen::CONTENTS_REFRESH_DELAY_MS);
}

TemplateActions::~TemplateActions() {
  // The worker that prepares an application's text ends first; its result goes with it.
  background::cancel_and_join(this);
  // With the worker cancelled, set_applying(false) may not have run. The busy cursor belongs to
  // the whole application and would outlive this object, so it is popped here.
  if (is_applying_) QApplication::restoreOverrideCursor();
}

// Runs the dialog and then carries out its choice. A false result covers a cancelled dialog, an
// unreadable catalogue and an action that was refused or failed.
bool TemplateActions::open_template_picker() {
  TemplatePlanFunction PlanForCurrent;
  // Without an open proposal the function stays empty. Otherwise it reads the editor's document at
  // each call, and its hold on this object is short-lived, since the dialog is destroyed before
  // this method returns.
  if (open_.record()) {
    PlanForCurrent = [this](const ProposalTemplate& Template) {
      return template_apply::plan(*widgets_.editor->document(), Template);
    };
  }
  std::unique_ptr<TemplatePickerDialog> Picker;
  try {
    Picker = std::make_unique<TemplatePickerDialog>(templates_, window_, PlanForCurrent,
                                                    open_.record() ? open_.record()->Title : QString());
  } catch (const TemplateCatalogueError& Error) {
    log_exception(u8("open template picker"), Error);
    feedback::show_toast(window_, u8("The template list could not be loaded. Reinstalling Quillora restores it."),
                         u8("error"));
    return false;
  }
  if (prompter::current().exec_dialog(*Picker) != QDialog::Accepted) return false;
  const QString TemplateId = Picker->selected_template_id;
  if (TemplateId.isEmpty()) return false;
  // The dialog's action starts as ACTION_NEW, so anything other than an explicit apply builds a
  // new proposal and leaves the open one's text alone.
  if (Picker->selected_action == QLatin1String(TemplatePickerDialog::ACTION_APPLY)) {
    return apply_template_to_current(TemplateId);
  }
  return open_from_template(TemplateId);
}

// Builds the text first and fills a record from it only if that worked. Nothing is stored here;
// the receiver of OpenWanted gets the finished record.
bool TemplateActions::open_from_template(const QString& TemplateId) {
  const std::optional<ProposalTemplate> Template = templates_.get_by_id(TemplateId);
  if (!Template) return false;
  const std::optional<std::int64_t> GrantCallId = grant_call_id(*widgets_.grant_call_combo);
  std::optional<GrantCall> Call;
  if (GrantCallId) Call = open_.grant_calls().get_by_id(*GrantCallId);
  // The organisation's profile as stored now.
  open_.reload_profile();
  const NGOProfile Profile = open_.profile();
  const ThemeDefinition& Theme = proposal::lookup_theme(Template->Theme);
  // Stays empty without a call or when the call has no title, and then the two uses differ: the
  // document is built with NO_GRANT_CALL_TITLE, while the record is named UNTITLED. A call titled
  // "Clean Water" gives "Proposal — Clean Water" in both.
  const QString Title =
      Call && !Call->Title.isEmpty() ? u8("Proposal \u2014 ") + Call->Title : QString();
  TemplateBuild Build;
  try {
    // Lives inside the try block, so the normal cursor is back before the handler shows its toast.
    const WaitCursor Busy;
    Build = open_.build_from_template(*Template, Profile, Call, Theme,
                                      Title.isEmpty() ? u8(NO_GRANT_CALL_TITLE) : Title);
  } catch (...) {
    log_current_exception(u8("build template proposal"));
    feedback::show_toast(window_, u8("Couldn't build the template. Check there is free disk space, then try again."),
                         u8("error"));
    return false;
  }
  Proposal Record;
  Record.GrantCallId = GrantCallId;
  Record.Title = Title.isEmpty() ? u8(UNTITLED) : Title;
  Record.DonorName = Call ? Call->DonorName : QString();
  Record.ContentHtml = Build.Html;
  Record.ThemeName = Theme.Name;
  Record.CustomSectionNames = Build.CustomSectionNames;
  copy_group<PageMargins>(Record, Theme);
  Record.HeaderText = Build.HeaderText;
  Record.FooterText = Build.FooterText;
  Record.ShowPageNumbers = true;
  Record.TemplateId = Template->Id;
  // Directly connected receivers run before the next line, so the toast below appears after they
  // have handled the record.
  Q_EMIT OpenWanted(Record, Call, true);
  QString Message = u8("Started from \u201c") + Template->Name +
                    u8("\u201d. Select sections and click \u26a1 Generate to write them.");
  if (Build.SampleVisualCount > 0) {
    Message += u8(" ") + QString::number(Build.SampleVisualCount) +
               u8(" chart(s) show sample figures \u2014 double-click one to enter your own.");
  }
  feedback::show_toast(window_, Message, u8("success"), {}, {}, NEW_PROPOSAL_TOAST_MS);
  return true;
}

// What an application started with, for its part on the interface thread.
struct TemplateActions::Applying {
  // A copy, so finish_applying does not depend on the catalogue, which set_template_repository can
  // replace while the worker runs.
  ProposalTemplate Template;
  std::optional<std::int64_t> RecordId;
  // The editor's text when the copy was taken: the applied copy stands for it only while it is
  // still the text (format changes the editor makes on its own, outside the history, are made
  // again after the application).
  QString TextBefore;
};

// What the worker hands back: the copy it applied the template to, and what it did.
struct TemplateActions::Applied {
  // A QTextDocument cannot be copied, so the worker's task and its result share ownership of the
  // one copy.
  std::shared_ptr<QTextDocument> Copy;
  ApplyResult Result;
};

// The checks that can refuse come before save_version, so a refused attempt leaves no extra
// version behind. With no open proposal the request becomes a new proposal from the same template.
bool TemplateActions::apply_template_to_current(const QString& TemplateId) {
  if (!open_.record()) return open_from_template(TemplateId);
  const std::optional<ProposalTemplate> Template = templates_.get_by_id(TemplateId);
  if (!Template) return false;
  if (!require_text_shown(window_, open_, u8("applying the template"))) return false;
  if (is_section_queue_running_) {
    feedback::show_toast(window_, u8("Wait for \u26a1 Generate to finish, then apply the template."), u8("warning"));
    return false;
  }
  // set_applying keeps one flag and one hold, not a count. With two runs at once, the first to end
  // would release the editor while the second was still working.
  if (is_applying_) {
    feedback::show_toast(window_, u8("A template is being applied. Wait for it to finish, then try again."),
                         u8("warning"));
    return false;
  }
  // Without the version first, the template is not applied: the banner says why.
  if (!open_.save_version(u8("Before applying the \u201c") + Template->Name + u8("\u201d template"),
                          QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_TEMPLATE)))
    return false;
  const ThemeDefinition& Theme = proposal::lookup_theme(Template->Theme);
  // The placeholder title is treated like an empty one, so "Untitled Proposal" does not reach the
  // template's text, while a title such as "Clean Water" is passed on as it stands.
  const QString Title = open_.record()->Title.isEmpty() || open_.record()->Title == QLatin1String(UNTITLED)
                            ? u8(NO_GRANT_CALL_TITLE)
                            : open_.record()->Title;
  const QTextDocument& Document = *widgets_.editor->document();
  Applying Started{*Template, open_.id(), Document.toPlainText()};
  // On a long proposal the application takes seconds: it is made on a copy, on a worker, while
  // the window answers; only the finished text comes back into the editor. The copy has no thread
  // until the worker takes it, and goes back to this one before the worker ends, so only one
  // thread ever works on it; everything else the worker uses is its own copy.
  std::shared_ptr<QTextDocument> Copy(document_clone::clone_for_worker(Document));
  // Qt lets a thread push away only objects it owns, but any thread may pull one that has none.
  // Giving up the copy here is what allows the worker's own moveToThread call.
  Copy->moveToThread(nullptr);
  const std::optional<GrantCall> Call = open_.grant_call();
  set_applying(true);
  // The captures are evaluated here, on the interface thread, before the worker starts. The editor
  // and the open proposal are read only at this point; the worker then uses the captured values,
  // and its pointer to the call points into its own copy.
  background::run<Applied>(
      this, u8("apply template"),
      [Copy, Rules = widgets_.editor->writing_rules(), Prepared = *Template, Profile = open_.profile(), Call,
       Theme = Theme, Title, Charts = open_.chart_writer(),
       PageSize = open_.page_content_size(proposal_as_templated(Theme)), Home = thread()] {
        Copy->moveToThread(QThread::currentThread());
        // Runs on the worker after the result is built, and also when apply_template throws. It
        // must happen there, since only the owning thread can push the document back.
        const auto GoHome = qScopeGuard([&] { Copy->moveToThread(Home); });
        // The template's charts are drawn into the open proposal's folder, through the writer it
        // gave this worker.
        ApplyResult Result = template_apply::apply_template(*Copy, Rules, Prepared, Profile, Call ? &*Call : nullptr,
                                                            Theme, Title, &Charts.store(), PageSize);
        return Applied{Copy, std::move(Result)};
      },
      [this, Started](Applied Done) {
        // Must come before finish_applying, whose closing schedule_contents_refresh would return
        // at once while is_applying_ is still set.
        set_applying(false);
        finish_applying(Started, *Done.Copy, Done.Result);
      },
      [this](std::exception_ptr Failure) {
        // Only the copy was worked on, so ending the hold and the cursor is all the clean-up the
        // editor needs.
        set_applying(false);
        log_exception(u8("apply template"), Failure);
        feedback::show_toast(window_,
                             u8("Couldn't apply the template. Your proposal is unchanged in Version History; check "
                                "there is free disk space, then try again."),
                             u8("error"));
      });
  return true;
}

void TemplateActions::set_applying(bool IsApplying) {
  // A repeated call with the same value does nothing, which keeps each cursor push paired with one
  // restore.
  if (is_applying_ == IsApplying) return;
  is_applying_ = IsApplying;
  if (IsApplying) {
    // The page numbers of the Contents page wait: their refresh writes into the text.
    contents_refresh_timer_->stop();
    apply_hold_ = widgets_.editor->hold_write_lock();
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    apply_hold_.end();
    QApplication::restoreOverrideCursor();
  }
}

// Brings the worker's result into the open proposal: it checks that the proposal is still the one
// copied, swaps the text, updates the record and saves last, so that the save follows both
// changes.
void TemplateActions::finish_applying(const Applying& Started, const QTextDocument& Copy, const ApplyResult& Result) {
  if (open_.is_ending()) return;
  QTextDocument& Document = *widgets_.editor->document();
  // A different Id means another proposal was opened meanwhile. The text comparison catches a
  // change within the same proposal, which taking the copy's text would overwrite.
  if (open_.id() != Started.RecordId || !open_.record() || Document.toPlainText() != Started.TextBefore) {
    feedback::show_toast(window_,
                         u8("\u201c") + Started.Template.Name +
                             u8("\u201d was not applied: the proposal changed while the template was being applied "
                                "to a copy of it. Nothing was lost; apply the template again."),
                         u8("warning"));
    return;
  }
  const ProposalTemplate& Template = Started.Template;
  const ThemeDefinition& Theme = proposal::lookup_theme(Template.Theme);
  {
    const WaitCursor Busy;
    widgets_.editor->take_text_of(Copy);
  }
  const auto [Header, Footer] =
      template_document::default_header_footer(open_.profile(),
                                                open_.grant_call() ? &*open_.grant_call() : nullptr);
  // The proposal's custom section names without those the application removed: with A, B and C on
  // the record and B removed, A and C remain in that order. Names are matched with
  // is_same_section, not by plain string equality.
  QStringList Kept;
  if (open_.record()) {
    for (const QString& Name : open_.record()->CustomSectionNames) {
      bool IsRemoved = false;
      for (const QString& Removed : Result.RemovedSectionNames) {
        IsRemoved = IsRemoved || proposal_sections::is_same_section(Name, Removed);
      }
      if (!IsRemoved) Kept.append(Name);
    }
  }
  open_.apply_template(Template.Id, Theme.Name, Theme, Header, Footer,
                       template_apply::merge_custom_names(Kept, Result.CustomSectionNames));
  open_.adopt_document_sections();
  // Reads the margins and the rest of the page setup from the record, so it has to follow
  // open_.apply_template.
  page_setup::apply_to_editor(*widgets_.editor, *open_.record());
  open_.save();
  schedule_contents_refresh();
  feedback::show_toast(window_, applied_summary(Template, Theme, Result), u8("success"), {}, {}, APPLIED_TOAST_MS);
}

int TemplateActions::refresh_template_contents() {
  return contents_numbers::refresh_template_contents(*widgets_.editor, open_);
}

void TemplateActions::set_template_repository(const ProposalTemplateRepository& Repository) {
  // templates_ is a reference, so this overwrites the catalogue object itself and does not point
  // to another. Everyone holding a reference to that object sees the new contents.
  templates_ = Repository;
}

// Needs an open proposal, as the record is dereferenced unchecked. Margins are replaced outright,
// but a header or footer already written stays: with a header of "Our work" and an empty footer,
// only the footer takes the default.
Proposal TemplateActions::proposal_as_templated(const ThemeDefinition& Theme) const {
  Proposal Copy = *open_.record();
  copy_group<PageMargins>(Copy, Theme);
  const auto [Header, Footer] =
      template_document::default_header_footer(open_.profile(),
                                                open_.grant_call() ? &*open_.grant_call() : nullptr);
  if (Copy.HeaderText.isEmpty()) Copy.HeaderText = Header;
  if (Copy.FooterText.isEmpty()) Copy.FooterText = Footer;
  Copy.ShowPageNumbers = true;
  return Copy;
}


}  // namespace qz
