#pragma once

// The proposal maker's timings, settings keys, labels and the texts its status band and right
// panel show, with the functions that compose them.
#include <QString>
#include <QStringList>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "models/budget.h"
#include "services/document/proposal_sections.h"

namespace qz::proposal_maker_screen {

inline constexpr int AUTOSAVE_DEBOUNCE_MS = 800;
inline constexpr int FORCED_AUTOSAVE_INTERVAL_MS = 12000;
inline constexpr int AUTOSAVE_LABEL_REFRESH_MS = 5000;
inline constexpr int CONTENTS_REFRESH_DELAY_MS = 400;
// The pause after an open's last pages before the print clone is brought up to its text, and how
// many times it is put off for an open that has not settled.
inline constexpr int PRINT_CLONE_AHEAD_MS = 500;
inline constexpr int PRINT_CLONE_TRIES = 40;
inline constexpr int PANEL_REFRESH_DEBOUNCE_MS = 120;
inline constexpr int FORMAT_STATE_DEBOUNCE_MS = 60;
inline constexpr int TONE_DEBOUNCE_MS = 900;
inline constexpr int AI_ACTION_MESSAGE_MS = 5000;
// How long the status line holds what an import leaves for the writer to know.
inline constexpr int IMPORT_WARNINGS_HOLD_MS = 12000;
// The wait before a step of long work that follows another on the interface thread. A step put on
// the event queue with no wait runs straight after the one before it, before the window system's
// input that came in meanwhile is read: two steps pass as one long freeze. With a wait of a
// millisecond the loop finds nothing due, reads the input first, then runs the step.
inline constexpr int INPUT_FIRST_MS = 1;
inline constexpr int CHECK_TIME_LIMIT_S = 15;

inline constexpr const char* CREATED_BY = "You";
// The saved-state label while saves fail (the save banner says why); narrower than the widest of
// AUTOSAVE_LABEL_SAMPLES, so the status band keeps its width.
inline constexpr const char* AUTOSAVE_FAILED_TEXT = "Not saved";
// The word and page count's place while a stored text is read and laid out (an open, a restore).
inline constexpr const char* OPENING_TEXT = "Opening…";
inline constexpr const char* NO_GRANT_CALL_TITLE = "[Project title]";
inline constexpr const char* BUDGET_SECTION_NAME = "Budget";
inline constexpr const char* WAITING_FOR_MODEL_REASON =
    "Waiting for the AI model — they are written automatically once it is ready";
// The reason of an imported section that was empty until a version restored its text: who wrote
// that text is not known any more.
inline constexpr const char* RESTORED_SECTION_REASON =
    "Restored from an earlier version — check it and change it";

inline constexpr const char* RIGHT_PANEL_COLLAPSED_SETTINGS_KEY = "ZozozuviVazaz/RightPanelCollapsed";
inline constexpr const char* RIGHT_PANEL_WIDTH_SETTINGS_KEY = "ZozozuviVazaz/RightPanelWidth";
inline constexpr const char* RIGHT_PANEL_ACTIVE_TAB_SETTINGS_KEY = "ZozozuviVazaz/RightPanelActiveTab";


inline constexpr const char* TEMPLATES_BUTTON_LABEL = "Templates";
inline constexpr const char* TEMPLATES_BUTTON_TOOLTIP =
    "Start a new proposal from one of 100 templates — general formats, Indian CSR and government, UN, EU, embassy "
    "and research funders, and sector proposals";
inline constexpr const char* IMPORT_BUTTON_LABEL = "Import";
inline constexpr const char* IMPORT_BUTTON_TOOLTIP =
    "Import an existing proposal (.docx or .pdf) as a new proposal.\nIts full text, headings, lists and tables open "
    "in the editor.";
inline constexpr const char* POLISH_TOOLTIP_WORDING = "Improve the wording of every paragraph. Your text stays yours.";
inline constexpr const char* POLISH_TOOLTIP_REGENERATE =
    "Rewrite every section of this imported document from your Profile\nand the linked grant call. A version is saved "
    "first, so the imported\ntext is always recoverable from 🕒 History.";
inline constexpr const char* CLEAR_AI_LABELS_LABEL = "Clear AI Labels";
inline constexpr const char* CLEAR_AI_LABELS_TOOLTIP =
    "Removes every “⚡ AI-generated — edit freely” line in one click (Undo brings them back)";
inline constexpr const char* SECTIONS_TAB_LABEL = "Sections";
inline constexpr const char* DONOR_REQS_TAB_LABEL = "Donor Reqs";
inline constexpr const char* ANSWERS_TAB_LABEL = "Answers";
// The budget tab's label while the budget has no state to show.
inline constexpr const char* TAB_LABEL_EMPTY = "Budget";
inline constexpr const char* TAB_LABEL_BALANCED = "Budget (100%)";
inline constexpr const char* TAB_LABEL_UNBALANCED = "Budget ⚠";
// The budget tab's label: empty for no budget or an empty one, balanced when the top-level rows
// of every section tab together add up to the grant total (to half a cent) and the total is
// above 0, unbalanced otherwise.
QString tab_label_for(const std::optional<ProposalBudget>& Budget);

// "12,345 words · Page 3 of 9": the count grouped by threes, the page numbers plain, no
// singular form.
QString word_count_text(long long Words, int Page, int PageCount);
// The same while the caret is on a cover sheet: "1,234 words · Cover · 9 pages".
QString cover_count_text(long long Words, int PagesAfterCover);
// The part of FullText from the named section's heading up to the next present heading (a
// sub-section's included), or to the end; the whole text when no present row has that name.
// Heading positions index FullText directly.
QString section_text_between_headings(const QString& FullText, const std::vector<SectionStatus>& Sections,
                                      const QString& SectionName);
// The name of the last present section whose heading starts at or before CaretPosition; empty
// when there is none.
QString section_name_at(const std::vector<SectionStatus>& Sections, int CaretPosition);

// The AI status chip's text for each model state, by the state's text value; "{model}" stands
// for the model's public name.
const std::vector<std::pair<QString, QString>>& AI_STATUS_TEXT();
// "Not saved yet" and the saved-state texts for 59, 3540, 82800 and 86400 seconds.
const QStringList& AUTOSAVE_LABEL_SAMPLES();
const QStringList& WORD_COUNT_LABEL_SAMPLES();

// The saved-state label for a save SecondsAgo seconds back ("Saved · 5 s ago · offline").
QString autosave_label_text(double SecondsAgo);
// (name, needs attention, state text) of a right-panel tab label such as "Donor Reqs (5/7)".
std::tuple<QString, bool, QString> split_tab_state_label(const QString& Label);
// The right-panel tabs' sheet: colour, fill and radius only, so the application's tab geometry,
// from which the drag floor is measured, stays as it is.
QString side_tabs_stylesheet();
// The default file name of an export: the title (or "Proposal") with the characters a file
// name cannot hold replaced by "-" and the invisible ones that steer how text shows (direction
// overrides and isolates, other format and control characters) left out, followed by Extension.
QString export_file_name(const QString& Title, const QString& Extension);

}  // namespace qz::proposal_maker_screen
