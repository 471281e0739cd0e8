// The selection actions of the editor's floating toolbar: Shorten on the spot, Rewrite,
// Paraphrase, Tone and Expand on a worker thread, each placed back as one undo step.
#include <QDate>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>

#include <exception>

#include "core/background_task.h"
#include "core/qt_connect.h"
#include "core/crash_logger.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/generation/ai_writing_widgets.h"
#include "screens/proposal_maker/generation/selection_rewrite.h"
#include "services/ai/selection_expand.h"
#include "utils/text.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {

// The rewritten text, or the empty text when the rewrite failed. Runs on a worker.
QString rewrite_selection(const SelectionRewrite& Rewrite, const QString& Text, const QString& Mode,
                          const std::optional<AIWritingPreferences>& Preferences) {
  try {
    // Calling an empty std::function throws, so an unset Rewrite gives the empty text here without
    // an entry in the log.
    return Rewrite ? Rewrite(Text, Mode, Preferences) : QString();
  } catch (const background::CancelledError&) {
    // Cancellation goes on to the background runner: turned into the empty text, it would look
    // like a rewrite that failed.
    throw;
  } catch (...) {
    log_current_exception(QStringLiteral("selection rewrite"));
    return {};
  }
}

}  // namespace

// ---- Expand adapter ----------------------------------------------------------------------

ExpandProvider::ExpandProvider(Complete CompleteFn, std::vector<std::pair<QString, QString>> Facts,
                               std::optional<AllowedFacts> Allowed)
    : complete_(std::move(CompleteFn)), facts_(std::move(Facts)), allowed_(std::move(Allowed)) {}

// Mode and Preferences are taken only to match the SelectionRewrite signature; the result depends
// on the passage and on what the constructor was given. complete_ may be empty, which is the case
// when the model is not in use.
QString ExpandProvider::rewrite(const QString& Text, const QString& Mode,
                                const std::optional<AIWritingPreferences>& Preferences) const {
  (void)Mode, (void)Preferences;
  return selection_expand::expand_passage(Text, complete_, facts_, allowed_);
}

// ---- Screen ---------------------------------------------------------------------------------

QString AiWriting::action_label(const QString& ActionKey) {
  // A tone key carries its tone after the first colon: "tone: Warm" gives "Tone → Warm", and a
  // bare "tone:" falls back to "Tone → Formal".
  if (ActionKey.startsWith(QLatin1String("tone:"))) {
    const QString Tone = text::strip(ActionKey.mid(ActionKey.indexOf(QLatin1Char(':')) + 1));
    return QStringLiteral("Tone → ") + (Tone.isEmpty() ? QStringLiteral("Formal") : Tone);
  }
  static const std::vector<std::pair<QString, QString>> Labels{{"rewrite", "Rewrite"},
                                                               {"paraphrase", "Paraphrase"},
                                                               {"shorten", "Shorten"},
                                                               {"expand", "Expand"}};
  for (const auto& [Key, Label] : Labels)
    if (Key == ActionKey) return Label;
  return text::title_case(ActionKey);
}

// Keeps the first 70 percent of the words, rounded down, then cuts back to the last sentence end
// among them, or adds an ellipsis when there is none. Of 15 words 10 are kept; if the sixth ends
// in a full stop, six remain.
QString AiWriting::shorten_text(const QString& Text) {
  const QStringList Words = text::split(Text);
  // A short selection comes back unchanged, which the caller detects by comparing the texts and
  // answers with its "Already short enough" line.
  if (Words.size() <= 12) return Text;
  const int Keep = std::max(1, static_cast<int>(double(Words.size()) * 0.7));
  const QString Target = Words.mid(0, Keep).join(QLatin1Char(' '));
  // lastIndexOf gives -1 for a mark that is absent, so the maximum is the latest mark present, or
  // -1 when there is none.
  const qsizetype LastSentenceEnd = std::max({Target.lastIndexOf(QLatin1Char('.')), Target.lastIndexOf(QLatin1Char('!')),
                                              Target.lastIndexOf(QLatin1Char('?'))});
  if (LastSentenceEnd > 0) return Target.left(LastSentenceEnd + 1);
  return Target + QStringLiteral("…");
}

// For the actions that need a worker, every check and the choice of the rewrite come before the
// range, source, note and write lock are set. An early return therefore leaves no lock held and no
// request half recorded.
void AiWriting::on_selection_action_requested(const QString& ActionKey) {
  const QTextCursor Cursor = widgets_.editor->textCursor();
  if (!Cursor.hasSelection()) return;
  const QString SelectedText = editor::plain_text_of(Cursor);
  if (text::strip(SelectedText).isEmpty()) return;
  // The Answers tab keeps snippets: the screen hands it that request.
  if (ActionKey == QLatin1String(editor::SAVE_SNIPPET_ACTION_KEY)) return;
  if (!require_text_shown(window_, open_, action_label(ActionKey))) return;
  if (ActionKey == QLatin1String("shorten")) {
    const QString NewText = shorten_text(SelectedText);
    if (!NewText.isEmpty() && NewText != SelectedText) {
      widgets_.editor->replace_selection(NewText);
      return;
    }
    line_.show(QStringLiteral("Already short enough — nothing to trim."));
    return;
  }
  // One request at a time: the range, source, note and lock are single members, and a second start
  // would overwrite those the running one still needs.
  if (selection_rewrite_worker_ && selection_rewrite_worker_->isRunning()) {
    line_.show(QStringLiteral("Still working on the last one…"));
    return;
  }
  // The context is reloaded before the profile check, the outline and the preferences, since all
  // of them read from open_.
  open_.reload_context();
  if (!require_ngo_profile(window_, open_)) return;
  const QString Label = action_label(ActionKey);
  std::shared_ptr<AiTextProvider> Provider = provider_source_ ? provider_source_() : nullptr;
  // The cast of a null provider gives null, so having no provider counts as not model backed. The
  // flag decides both whether Expand gets a completion function and which note is shown.
  const bool IsModelBacked = dynamic_cast<QwenTextProvider*>(Provider.get()) != nullptr;
  SelectionRewrite Rewrite;
  if (ActionKey == QLatin1String("expand")) {
    const OrgOutline Outline = build_org_outline(OrgContext{open_.profile(), open_.grant_call(), std::nullopt});
    QStringList FactTexts;
    for (const auto& [Field, Fact] : Outline.AllFacts) FactTexts << Fact;
    // The passage itself joins the organisation's facts as a source of what the new sentences may
    // state.
    FactTexts << SelectedText;
    const AllowedFacts Allowed = import_fact_check::build_allowed_facts(FactTexts, QDate::currentDate());
    Complete CompleteFn;
    // Without the model CompleteFn stays empty and Expand still runs, even with no provider at
    // all; the other actions need a provider.
    if (IsModelBacked) {
      CompleteFn = [Provider](const QString& System, const QString& User, int NumPredict, double Temperature) {
        return Provider->complete(System, User, NumPredict, Temperature);
      };
    }
    // Shared ownership keeps the adapter alive for as long as a copy of the function exists, on
    // the worker too.
    auto Expand = std::make_shared<ExpandProvider>(std::move(CompleteFn), Outline.AllFacts, Allowed);
    Rewrite = [Expand](const QString& Text, const QString& Mode, const std::optional<AIWritingPreferences>& Prefs) {
      return Expand->rewrite(Text, Mode, Prefs);
    };
  } else if (Provider) {
    Rewrite = [Provider](const QString& Text, const QString& Mode, const std::optional<AIWritingPreferences>& Prefs) {
      return Provider->rewrite(Text, Mode, Prefs);
    };
  } else {
    // No writing provider can be had: nothing was started, so the write lock is not taken.
    line_.show(Label + QStringLiteral(" didn't return anything."));
    return;
  }
  // The range and its text are recorded together: the result is placed by the range and compared
  // with this text.
  selection_rewrite_range_ = widgets_.editor->keep_selection();
  selection_rewrite_source_ = SelectedText;
  selection_rewrite_note_ =
      Label + (IsModelBacked ? QStringLiteral("…") : QStringLiteral(" (offline rules — AI model not in use)…"));
  line_.show(selection_rewrite_note_, 0);
  selection_rewrite_hold_ = widgets_.editor->hold_write_lock();
  // The callback carries this number, and a drop moves the counter on. A request started as 5 and
  // then dropped leaves the counter at 6, so a late result marked 5 is ignored.
  const std::uint64_t Generation = ++selection_rewrite_generation_;
  // The work function owns copies of the text, key and preferences, so it reads no member of this
  // object while the interface thread changes them.
  QThread* Worker = background::run<QString>(
      this, QStringLiteral("selection rewrite"),
      [Rewrite = std::move(Rewrite), SelectedText, ActionKey, Preferences = open_.profile().AIPreferences] {
        return rewrite_selection(Rewrite, SelectedText, ActionKey, Preferences);
      },
      [this, Generation, ActionKey](QString NewText) { on_selection_rewrite_finished(Generation, ActionKey, NewText); });
  open_.keep_worker(Worker);
  selection_rewrite_worker_ = Worker;
}

void AiWriting::drop_selection_rewrite() {
  // The held lock is the sign of a pending request; without it there is nothing to drop.
  if (!selection_rewrite_hold_.is_held()) return;
  ++selection_rewrite_generation_;
  background::cancel_worker(selection_rewrite_worker_);
  selection_rewrite_hold_.end();
  selection_rewrite_range_.reset();
  selection_rewrite_source_.clear();
  // Its "working" line would otherwise stay: no result comes to replace it.
  if (line_.is_showing(selection_rewrite_note_)) line_.clear();
}

void AiWriting::on_selection_rewrite_finished(std::uint64_t Generation, const QString& ActionKey,
                                              const QString& NewText) {
  if (open_.is_ending()) return;
  // Dropped with its proposal (a worker that had ended before the drop still reports): its text
  // is for no proposal that is open.
  if (Generation != selection_rewrite_generation_) return;
  // Released ahead of every outcome below, so an empty, unchanged or unplaced result also gives
  // the editor back.
  selection_rewrite_hold_.end();
  // Source and range are copied out before the members are cleared, so each return below leaves
  // them ready for the next request.
  const QString Source = selection_rewrite_source_;
  std::optional<QTextCursor> Range = selection_rewrite_range_;
  selection_rewrite_source_.clear();
  selection_rewrite_range_.reset();
  const QString Label = action_label(ActionKey);
  if (NewText.isEmpty()) {
    line_.show(Label + QStringLiteral(" didn't return anything."));
    return;
  }
  // Whitespace at the ends is ignored, so a result that differs only there makes no undo step.
  if (text::strip(NewText) == text::strip(Source)) {
    line_.show(Label + QStringLiteral(" came back with the same wording."));
    return;
  }
  if (!Range) return;
  if (!widgets_.editor->replace_kept_range(*Range, Source, NewText)) {
    line_.show(QStringLiteral("The text moved while that was running — nothing replaced."));
    return;
  }
  if (ActionKey == QLatin1String("expand")) {
    // Both texts are counted by the same function: 40 words grown to 65 are reported as 25 added.
    const int Added = selection_expand::word_count(NewText) - selection_expand::word_count(Source);
    line_.show(QStringLiteral("Expand added ") + QString::number(Added) +
                                   QStringLiteral(" words — click Expand again for more, Cmd+Z to undo."));
    return;
  }
  line_.show(Label + QStringLiteral(" applied — Cmd+Z to undo."));
}

}  // namespace qz
