// The frame of the AI writing preferences editor: rail and pages, the change wiring with its
// debounce, the rail annotations and the collapsing rail, validation, Save, and the one read-back
// of the panes into a preferences record.

#include "screens/ngo_profile/dialogs_ai_preferences.h"

#include "core/crash_logger.h"
#include "core/guarded.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "services/ai/budgets.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/record_json.h"
#include "utils/text.h"
#include "widgets/chip_field.h"
#include "widgets/choice_field.h"
#include "widgets/prompter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qz {

using namespace ngo_profile_dialogs;
using ngo_profile_dialogs::detail::colour;
using ngo_profile_dialogs::detail::palette_colour;
using ngo_profile_dialogs::detail::small_px;

// The order of these rows is shared with two other places: the constructor calls the pane builders
// in the same order, and the rail's row number is used unchanged as the page number in the stack.
// Moving a row here without moving its builder call would put a label over the wrong page. The
// keys tie a row to its heading in add_pane and to its annotation, so they must match the strings
// used there.
const std::array<AIPreferencesDialog::PaneRow, 8>& AIPreferencesDialog::PANES() {
  static const std::array<PaneRow, 8> Rows = {{
      {u"voice", u"\U0001F5E3", u"Voice", u"Voice & audience", u"Who the proposal is written for, and how strongly it argues."},
      {u"language", u"\U0001F310", u"Language", u"Language & locale",
       u"Spelling, numbers, dates and currency. Everything here is applied by the app itself, not asked of the model."},
      {u"structure", u"\U0001F4D0", u"Structure", u"Structure & length",
       u"How long a section runs and how it is broken up \u2014 with per-section overrides below."},
      {u"vocabulary", u"\U0001F524", u"Vocabulary", u"Vocabulary",
       u"Words to use, words to avoid, and acronyms to expand on first use."},
      {u"facts", u"\U0001F4CC", u"Facts", u"Grounding facts",
       u"The biggest quality lever on this screen. A generic draft is almost always a profile that never filled this in."},
      {u"guardrails", u"\U0001F6E1", u"Guardrails", u"Guardrails",
       u"What the model is never allowed to do. Shown so you can see it is on."},
      {u"model", u"\u2699", u"Model", u"Model & runtime", u"How the local model is driven. Safe to leave alone."},
      {u"preview", u"\U0001F441", u"Preview", u"Preview",
       u"What leaves this application when you press \u26A1 Generate. No grant call is linked here, so the call itself is "
       u"shown as a placeholder \u2014 it is filled in from Call Intake, and it gets the largest share of the prompt."},
  }};
  return Rows;
}

using ngo_profile_dialogs::detail::make_rows_table;

namespace {

// No length is passed, so the text is read up to its terminating zero. The u"" literals in PANES()
// have one; a pointer into the middle of a buffer would need one too.
QString text_of(const char16_t* Text) { return QString::fromUtf16(Text); }

// Of the rail's width, what a row's text may not use: the rail's own padding, the row's padding
// and the text margins the style keeps inside a row, both sides each.
constexpr int RAIL_TEXT_INSET_PX = 2 * 4 + 2 * 8 + 2 * 3;
// The size is tested before each half-point step, so this is the size at which shrinking stops and
// not a strict floor. From 9.0 the font ends at 7.0 at the lowest, but from 7.2 one more step is
// allowed and it ends at 6.7.
constexpr double RAIL_SMALLEST_POINT_SIZE = 7.0;

// The rail's font: the dialog's own, made a little smaller where needed so that every icon and
// label fits on one line of an expanded rail even in the selected row's semi-bold.
QFont fitted_rail_font(QFont Font, const QStringList& Labels, int Room) {
  // Probe is taken by value, so the semi-bold weight is used for measuring and never reaches the
  // font that is returned. Measuring in the normal weight would let a label fit until its row is
  // selected and then overflow.
  const auto widest = [&Labels](QFont Probe) {
    Probe.setWeight(QFont::DemiBold);
    const QFontMetrics Metrics(Probe);
    int Widest = 0;
    for (const QString& Label : Labels) Widest = std::max(Widest, Metrics.horizontalAdvance(Label));
    return Widest;
  };
  // Qt reports a point size of -1 for a font whose size was set in pixels. Such a font has to be
  // shrunk in pixels, because a step down from -1 points would mean nothing.
  const bool IsPixelSized = Font.pointSizeF() <= 0;
  // Each pass either makes the font smaller or breaks out at the limit, so the loop ends even when
  // Room can't be met. The returned font may therefore still be too wide; the constructor copes
  // with that by widening the rail from a fresh measurement.
  while (widest(Font) > Room) {
    if (IsPixelSized) {
      if (Font.pixelSize() <= 9) break;
      Font.setPixelSize(Font.pixelSize() - 1);
    } else {
      if (Font.pointSizeF() <= RAIL_SMALLEST_POINT_SIZE) break;
      Font.setPointSizeF(Font.pointSizeF() - 0.5);
    }
  }
  return Font;
}

// The widest annotation each annotated row can carry, in its widest digits.
QString widest_annotation(const QString& Key) {
  // These strings stand in for what rail_annotations produces and must keep the same shape. If a
  // total there grew to two digits, such as "8/10", and this text stayed at "8/6", the rail would
  // be measured too narrow and the row would wrap. A key that isn't listed gets an empty text,
  // which adds no width.
  if (Key == u"vocabulary") return QStringLiteral("8/3");
  if (Key == u"facts") return QStringLiteral("8/6");
  if (Key == u"structure") return QStringLiteral("88 set");
  if (Key == u"guardrails") return QStringLiteral("🔒");
  return {};
}

// A row's height for its text: one line, or two when the text in the selected row's semi-bold
// is wider than a row's room and its annotation goes under the label. The view's own estimate
// leaves the rows' padding out and would cut such a row short instead.
void size_rail_row(QListWidgetItem* Item, const QFont& Font, int Room) {
  // The copy keeps the rail's own font unchanged; the height is worked out for the semi-bold state
  // even for rows that aren't selected, so a row doesn't need a new height when the selection
  // moves to it.
  QFont Bold = Font;
  Bold.setWeight(QFont::DemiBold);
  const QFontMetrics Metrics(Bold);
  // Two lines is the most a row is given. With a line spacing of 16 px, one line gives 16 + 14 =
  // 30 px and two lines give 32 + 14 = 46 px. A text exactly as wide as Room still counts as one
  // line.
  const int Lines = Metrics.horizontalAdvance(Item->text()) > Room ? 2 : 1;
  // 7 px of padding above and below, as the rail's sheet gives every row.
  Item->setSizeHint(QSize(1, Lines * Metrics.lineSpacing() + 2 * 7));
}

// The gap is two spaces between icon and label but three before the annotation, and that
// difference matters: the constructor cuts a row's text at the first run of three spaces to get
// icon and label alone. A label containing three spaces in a row would be cut there too. When
// collapsed, the annotation is dropped along with the label.
QString rail_text(const AIPreferencesDialog::PaneRow& Row, const QString& Annotation, bool IsCollapsed) {
  if (IsCollapsed) return text_of(Row.Icon);
  QString Text = text_of(Row.Icon) + QStringLiteral("  ") + text_of(Row.Label);
  if (!Annotation.isEmpty()) Text += QStringLiteral("   ") + Annotation;
  return Text;
}

}  // namespace

// The order of the steps matters. The stack must exist before the panes are built, because
// add_pane puts its page into it. The fields must exist before change_signals() collects them, and
// the timer must exist before a change can start it. Rail font, rail width and row heights follow
// one another, as each is measured with the result of the one before.
AIPreferencesDialog::AIPreferencesDialog(const NGOProfile& Profile, QWidget* Parent) : QDialog(Parent), profile_(Profile) {
  setWindowTitle(QStringLiteral("🤖 Edit: AI Writing Preferences"));
  setMinimumWidth(760);
  resize(980, 660);
  const AIWritingPreferences& Preferences = profile_.AIPreferences;

  auto* Root = new QVBoxLayout(this);
  Root->addWidget(detail::heading_label(QStringLiteral("🤖 AI Writing Preferences")));

  auto* Body = new QHBoxLayout();
  Body->setSpacing(12);
  rail = new QListWidget();
  rail->setFrameShape(QFrame::NoFrame);
  // The rail never scrolls sideways. It is made as wide as its widest row with that row's widest
  // annotation ("Vocabulary   0/3", "Guardrails   🔒") needs, so every row stays on one line; a
  // row that still does not fit breaks at its spaces instead of cutting the label short, and only
  // a single word too long for the rail is cut with an ellipsis.
  rail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rail->setTextElideMode(Qt::ElideRight);
  rail->setWordWrap(true);
  // The paddings written here are counted again in RAIL_TEXT_INSET_PX (4 px for the rail, 8 px at
  // the sides of a row) and in size_rail_row (7 px above and below). The semi-bold weight of the
  // selected row is also what the measurements assume. Change these together, or rows will wrap or
  // be cut.
  rail->setStyleSheet(QStringLiteral("QListWidget{background-color:") + palette_colour("chip") +
                      QStringLiteral("; border-radius:6px; padding:4px;}QListWidget::item{padding:7px 8px; "
                                     "border-radius:5px; color:") +
                      palette_colour("text") + QStringLiteral(";}QListWidget::item:selected{background-color:") +
                      palette_colour("accent_soft") + QStringLiteral("; color:") + colour("accent_alt") +
                      QStringLiteral("; font-weight:600;}"));
  stack = new QStackedWidget();
  Body->addWidget(rail);
  Body->addWidget(stack, 1);
  Root->addLayout(Body, 1);

  // Each builder appends one page to the stack, so this sequence sets the page numbers and has to
  // follow PANES(). The builders also create the field widgets that the signal wiring, validate()
  // and draft_preferences() use without testing for null.
  build_voice_pane(Preferences);
  build_language_pane(Preferences);
  build_structure_pane(Preferences);
  build_vocabulary_pane(Preferences);
  build_facts_pane(Preferences);
  build_guardrails_pane(Preferences);
  build_model_pane(Preferences);
  build_preview_pane();

  QStringList Labels;
  // Only icon and label decide the font size. Annotations are left out here so that a long one
  // can't shrink the whole rail's text; room for them is made below by widening the rail.
  for (const PaneRow& Row : PANES()) Labels << rail_text(Row, {}, false).section(QStringLiteral("   "), 0, 0);
  // The room is the planned rail width less the 30 px that padding and margins take up. The font
  // has to be set before the next block, which reads it back from the rail to measure the full
  // rows.
  rail->setFont(fitted_rail_font(rail->font(), Labels, RAIL_EXPANDED_WIDTH - RAIL_TEXT_INSET_PX));
  {
    QFont Bold = rail->font();
    Bold.setWeight(QFont::DemiBold);
    const QFontMetrics Metrics(Bold);
    int Widest = 0;
    for (const PaneRow& Row : PANES()) {
      // Every row is measured as if it already carried its longest annotation, so the rail's width
      // stays the same while counts change during editing. If the widest row needs 200 px, the
      // rail asks for 200 + 1 + 30 = 231 px, unless RAIL_EXPANDED_WIDTH is already larger.
      Widest = std::max(Widest, Metrics.horizontalAdvance(rail_text(Row, widest_annotation(text_of(Row.Key)), false)));
    }
    // One pixel more than measured: the view lays a row's text out in whole pixels.
    expanded_rail_width_ = std::max(RAIL_EXPANDED_WIDTH, Widest + 1 + RAIL_TEXT_INSET_PX);
  }
  rail->setFixedWidth(expanded_rail_width_);
  for (const PaneRow& Row : PANES()) {
    auto* Item = new QListWidgetItem(rail_text(Row, {}, false));
    // The key is kept apart from the text because the text changes with annotations and collapses
    // to an icon. relabel_rail reads it back from here to find the row's annotation, and the
    // tooltip still gives the label when only the icon shows.
    Item->setData(Qt::UserRole, text_of(Row.Key));
    Item->setToolTip(text_of(Row.Label));
    size_rail_row(Item, rail->font(), expanded_rail_width_ - RAIL_TEXT_INSET_PX);
    rail->addItem(Item);
  }
  // The connection is made before the first row is selected, so that selection already goes
  // through the same path as a click.
  qz::connect(rail, &QListWidget::currentRowChanged, stack, [this](int Row) { stack->setCurrentIndex(Row); },
              QStringLiteral("AIPreferencesDialog.rail"));
  rail->setCurrentRow(0);

  Root->addWidget(detail::used_in_note(QStringLiteral("every ⚡ Generate, AI Polish and Use AI action in Proposal Maker")));

  auto* Footer = new QHBoxLayout();
  token_meter_label = new QLabel();
  token_meter_label->setTextFormat(Qt::PlainText);
  token_meter_label->setWordWrap(true);
  cancel_button = widgets_common::make_button(QStringLiteral("✖ Cancel"), QStringLiteral("ghost"));
  save_button = widgets_common::make_button(QStringLiteral("💾 Save"), QStringLiteral("primary"));
  Footer->addWidget(token_meter_label, 1);
  Footer->addWidget(cancel_button);
  Footer->addWidget(save_button);
  Root->addLayout(Footer);
  qz::connect(cancel_button, &QPushButton::clicked, this, [this] { reject(); }, QStringLiteral("AIPreferencesDialog.cancel"));
  qz::connect(save_button, &QPushButton::clicked, this, [this] { on_save_clicked(); },
              QStringLiteral("AIPreferencesDialog.save"));

  preview_timer_ = new QTimer(this);
  // Starting a timer that is already running restarts it. With single shot, a burst of changes
  // such as fast typing leads to one refresh, PREVIEW_DEBOUNCE_MS after the last change, and not
  // one per keystroke.
  preview_timer_->setSingleShot(true);
  preview_timer_->setInterval(PREVIEW_DEBOUNCE_MS);
  qz::connect(preview_timer_, &QTimer::timeout, this, [this] { refresh_preview_logged(); },
              QStringLiteral("AIPreferencesDialog.preview_timer"));
  // The panes were filled with stored values before this line, so loading the profile doesn't
  // count as an edit and doesn't start the timer.
  for (const ChangeSignal& Each : change_signals()) Each.Connect(this, [this] { preview_timer_->start(); });

  // The first refresh is run directly, so the dialog doesn't open with an unfilled preview while
  // waiting for the debounce.
  refresh_preview();
}

// Key chooses the title and description only; the page's position comes from the order of the
// calls. The new page goes to the end of the stack, which becomes its parent, and the layout is
// returned for a caller that wants to add more to it.
QVBoxLayout* AIPreferencesDialog::add_pane(const QString& Key, const std::function<void(QVBoxLayout*)>& BuildFields,
                                           bool AddStretch) {
  // The first row is the starting value, so a key that matches no row gives a page headed like the
  // voice pane instead of a null pointer.
  const PaneRow* Found = &PANES()[0];
  for (const PaneRow& Row : PANES()) {
    if (text_of(Row.Key) == Key) {
      Found = &Row;
      break;
    }
  }
  auto [Scroll, Fields] = pane(text_of(Found->Title), text_of(Found->Description));
  // The callback runs here and isn't kept. That is why the builders may capture their Preferences
  // argument and local helpers by reference.
  BuildFields(Fields);
  // The stretch takes up the spare height below the fields, so a short pane keeps its fields
  // together at the top. A pane whose content should grow passes false.
  if (AddStretch) Fields->addStretch(1);
  stack->addWidget(Scroll);
  return Fields;
}

// ---- voice and language ----

void AIPreferencesDialog::build_voice_pane(const AIWritingPreferences& Preferences) {
  // The choice fields are kept in members because they are read twice over: change_signals()
  // watches them and draft_preferences() takes their current text back into the record. A field
  // added here needs an entry in both.
  add_pane(QStringLiteral("voice"), [&](QVBoxLayout* Fields) {
    using namespace ngo_profile;
    Fields->addWidget(locked_note(QStringLiteral("The AI always writes as the editor-in-chief of your grant proposals, in "
                                                 "precise, formal, plain English. This never changes.")));
    reader_choice = choice(AI_READERS(), Preferences.Reader);
    Fields->addWidget(labeled(QStringLiteral("Reader"), reader_choice));
    tone_choice = choice(AI_TONES(), Preferences.Tone);
    claim_strength_choice = choice(AI_CLAIM_STRENGTHS(), Preferences.ClaimStrength);
    Fields->addWidget(row({labeled(QStringLiteral("Target tone"), tone_choice),
                           labeled(QStringLiteral("Claim strength"), claim_strength_choice)}));
    narrative_voice_choice = choice(AI_NARRATIVE_VOICES(), Preferences.NarrativeVoice);
    sentence_length_choice = choice(AI_SENTENCE_LENGTHS(), Preferences.SentenceLength);
    Fields->addWidget(row({labeled(QStringLiteral("Refer to us as"), narrative_voice_choice),
                           labeled(QStringLiteral("Sentence length"), sentence_length_choice)}));
    jargon_choice = choice(AI_JARGON_LEVELS(), Preferences.JargonLevel);
    Fields->addWidget(labeled(QStringLiteral("Jargon level"), jargon_choice));
    // The label is created without text, and as plain text, so that characters such as < in what
    // it is given are shown as typed and not read as markup.
    voice_effect_label = new QLabel();
    voice_effect_label->setTextFormat(Qt::PlainText);
    voice_effect_label->setWordWrap(true);
    voice_effect_label->setStyleSheet(QStringLiteral("color:") + palette_colour("muted") + QStringLiteral("; font-size:") +
                                      small_px() + QStringLiteral("px; background-color:") + palette_colour("chip") +
                                      QStringLiteral("; border-radius:4px; padding:8px;"));
    Fields->addWidget(voice_effect_label);
  });
}

void AIPreferencesDialog::build_language_pane(const AIWritingPreferences& Preferences) {
  add_pane(QStringLiteral("language"), [&](QVBoxLayout* Fields) {
    using namespace ngo_profile;
    // Free text, unlike the other fields of this pane. It may be cleared by the user;
    // draft_preferences() then writes "English" in its place, so a blank language never reaches
    // the record.
    language_input = new QLineEdit(Preferences.Language);
    english_variant_choice = choice(AI_ENGLISH_VARIANTS(), Preferences.EnglishVariant);
    Fields->addWidget(row({labeled(QStringLiteral("Output language"), language_input),
                           labeled(QStringLiteral("English variant"), english_variant_choice)}));
    spelling_choice = choice(AI_SPELLINGS(), Preferences.Spelling);
    Fields->addWidget(labeled(QStringLiteral("Spelling"), spelling_choice));
    number_format_choice = choice(AI_NUMBER_FORMATS(), Preferences.NumberFormat);
    Fields->addWidget(labeled(QStringLiteral("Number format"), number_format_choice));
    date_format_choice = choice(AI_DATE_FORMATS(), Preferences.DateFormat);
    Fields->addWidget(labeled(QStringLiteral("Date format"), date_format_choice));
    currency_style_choice = choice(AI_CURRENCY_STYLES(), Preferences.CurrencyStyle);
    Fields->addWidget(labeled(QStringLiteral("Currency"), currency_style_choice));
    Fields->addWidget(locked_note(QStringLiteral("Spelling, numbers, dates and currency are corrected by the app after the "
                                                 "model replies. They cost you no context and the model cannot get them "
                                                 "wrong.")));
  });
}

// ---- structure ----

void AIPreferencesDialog::build_structure_pane(const AIWritingPreferences& Preferences) {
  add_pane(QStringLiteral("structure"), [&](QVBoxLayout* Fields) {
    // The paired limits are independent spin boxes and don't correct each other. A minimum of 500
    // words with a target of 300 can be entered and stays on screen; validate() turns it down at
    // Save. Moving one box to follow the other would change values the user didn't touch.
    min_words_spin = spin(50, 2000, Preferences.MinWords, 10);
    target_words_spin = spin(50, 3000, Preferences.TargetWords, 10);
    min_paragraphs_spin = spin(1, 12, Preferences.MinParagraphs);
    max_paragraphs_spin = spin(1, 12, Preferences.MaxParagraphs);
    min_sentences_spin = spin(1, 10, Preferences.MinSentencesPerParagraph);
    max_sentences_spin = spin(1, 12, Preferences.MaxSentencesPerParagraph);
    list_marker_choice = choice(ngo_profile::AI_LIST_MARKERS(), Preferences.ListMarker);
    heading_echo_checkbox = new QCheckBox(QStringLiteral("Let the model repeat the section heading"));
    heading_echo_checkbox->setChecked(Preferences.AllowHeadingEcho);
    Fields->addWidget(row({labeled(QStringLiteral("Minimum words per section"), min_words_spin),
                           labeled(QStringLiteral("Target words"), target_words_spin)}));
    Fields->addWidget(detail::small_caption(
        QStringLiteral("Above about 350 words a section relies on the AI to reach the minimum. When the AI is unavailable, "
                       "the offline draft comes back as long as your profile supports rather than padded out.")));
    Fields->addWidget(row({labeled(QStringLiteral("Paragraphs (min)"), min_paragraphs_spin),
                           labeled(QStringLiteral("Paragraphs (max)"), max_paragraphs_spin),
                           labeled(QStringLiteral("Sentences/para (min)"), min_sentences_spin),
                           labeled(QStringLiteral("Sentences/para (max)"), max_sentences_spin)}));
    // The blank label gives the checkbox the same label line as the field beside it, so the two
    // controls sit level.
    Fields->addWidget(row({labeled(QStringLiteral("List marker"), list_marker_choice),
                           labeled(QStringLiteral(" "), heading_echo_checkbox)}));
    auto* RulesHeading = new QLabel(QStringLiteral("Per-section rules"));
    RulesHeading->setTextFormat(Qt::PlainText);
    RulesHeading->setStyleSheet(QStringLiteral("font-weight:600; margin-top:6px;"));
    Fields->addWidget(RulesHeading);
    Fields->addWidget(detail::small_caption(QStringLiteral("Anything left on (default) uses the settings above. Sections you have "
                                                       "never touched keep the behaviour they have always had.")));
    // The matrix works as one field from here on: it takes the preferences, offers its own list of
    // change signals, and gives its rules back through to_model().
    section_rule_matrix = new SectionRuleMatrix(Preferences);
    Fields->addWidget(section_rule_matrix);
  });
}

// ---- vocabulary and facts ----

void AIPreferencesDialog::build_vocabulary_pane(const AIWritingPreferences& Preferences) {
  add_pane(QStringLiteral("vocabulary"), [&](QVBoxLayout* Fields) {
    preferred_terms_chip_field = new ChipField(QStringLiteral("Add preferred term…"));
    preferred_terms_chip_field->set_values(Preferences.PreferredTerms);
    // The call also sets the button member passed to it, so it must come before the stacked() call
    // that places table and button under one label. The same holds for the other row tables in
    // this pane and the next.
    banned_terms_table = make_rows_table<BannedTermRowWidget>(Preferences.BannedTerms, add_banned_term_button,
                                                              QStringLiteral("＋ Add banned term"),
                                                              QStringLiteral("AIPreferencesDialog.add_banned_term"));
    glossary_table = make_rows_table<GlossaryRowWidget>(Preferences.Glossary, add_glossary_button,
                                                        QStringLiteral("＋ Add acronym"),
                                                        QStringLiteral("AIPreferencesDialog.add_glossary"));
    Fields->addWidget(labeled(QStringLiteral("Preferred terms (AI must use)"), preferred_terms_chip_field));
    Fields->addWidget(labeled(QStringLiteral("Banned words/phrases (swapped out after the model replies)"),
                              stacked({banned_terms_table, add_banned_term_button})));
    Fields->addWidget(labeled(QStringLiteral("Acronyms (expanded on first use only)"),
                              stacked({glossary_table, add_glossary_button})));
  });
}

void AIPreferencesDialog::build_facts_pane(const AIWritingPreferences& Preferences) {
  add_pane(QStringLiteral("facts"), [&](QVBoxLayout* Fields) {
    programmes_table = make_rows_table<ProgrammeRowWidget>(Preferences.Programmes, add_programme_button,
                                                           QStringLiteral("＋ Add programme"),
                                                           QStringLiteral("AIPreferencesDialog.add_programme"));
    Fields->addWidget(labeled(QStringLiteral("Flagship programmes"), stacked({programmes_table, add_programme_button})));
    proof_points_table = make_rows_table<ProofPointRowWidget>(Preferences.ProofPoints, add_proof_point_button,
                                                              QStringLiteral("＋ Add proof point"),
                                                              QStringLiteral("AIPreferencesDialog.add_proof_point"));
    Fields->addWidget(labeled(QStringLiteral("Proof points (a claim and the figure behind it)"),
                              stacked({proof_points_table, add_proof_point_button})));
    // Field is a reference to the member pointer, so the helper stores the new widget in the
    // dialog itself. Taking a plain pointer would leave the member unset, and the signal wiring
    // would then use it.
    const auto chips = [&](ChipField*& Field, const QString& Placeholder, const QStringList& Values, const QString& Label) {
      Field = new ChipField(Placeholder);
      Field->set_values(Values);
      Fields->addWidget(labeled(Label, Field));
    };
    chips(approved_figures_chip_field, QStringLiteral("Add a figure the AI may quote…"), Preferences.ApprovedFigures,
          QStringLiteral("Approved figures (leave empty to allow any number)"));
    chips(nameable_partners_chip_field, QStringLiteral("Add a partner we may name…"), Preferences.NameablePartners,
          QStringLiteral("Partners the AI may name"));
    chips(do_not_mention_chip_field, QStringLiteral("Add a name to keep out of drafts…"), Preferences.DoNotMention,
          QStringLiteral("Never mention (removed from drafts)"));
    // Like the helper above, this sets the member through a reference. It is meant for short boxes
    // of fixed height whose text is read back as plain text.
    const auto edit = [&](QTextEdit*& Edit, const QString& Text, int Height, const QString& Placeholder,
                          const QString& Label) {
      Edit = new QTextEdit();
      // Text pasted from a web page or a word processor loses its formatting on the way in, so
      // what is shown matches what toPlainText() later returns.
      Edit->setAcceptRichText(false);
      // Without this, Tab would type a tab character into the text and keyboard users couldn't
      // move on to the next field with it.
      Edit->setTabChangesFocus(true);
      Edit->setPlainText(Text);
      Edit->setFixedHeight(Height);
      Edit->setPlaceholderText(Placeholder);
      Fields->addWidget(labeled(Label, Edit));
    };
    edit(extra_facts_edit, Preferences.ExtraFacts, 60, QStringLiteral("Extra facts the model should know…"),
         QStringLiteral("Extra facts for AI"));
    edit(style_exemplar_edit, Preferences.StyleExemplar, 70,
         QStringLiteral("Paste a paragraph of your own past writing — the AI copies its VOICE, not its facts…"),
         QStringLiteral("Style exemplar"));
  });
}

// ---- guardrails and model ----

void AIPreferencesDialog::build_guardrails_pane(const AIWritingPreferences& Preferences) {
  add_pane(QStringLiteral("guardrails"), [&](QVBoxLayout* Fields) {
    // These rules are display only: no member is set for them, and nothing here is read back into
    // the record.
    for (const QString& Rule :
         {QStringLiteral("Never invents statistics, beneficiary numbers, dates or budget figures."),
          QStringLiteral("Never changes a number, amount, percentage or proper name you wrote — checked digit by digit "
                         "before any AI rewrite is accepted."),
          QStringLiteral("Refuses anything outside grant writing, and is filtered for unsafe content on the way in and on "
                         "the way out.")}) {
      Fields->addWidget(locked_note(Rule));
    }
    dignity_checkbox =
        new QCheckBox(QStringLiteral("Write about the people we serve with dignity (participants, not passive recipients)"));
    dignity_checkbox->setChecked(Preferences.UseDignityLanguage);
    Fields->addWidget(dignity_checkbox);
    child_health_checkbox = new QCheckBox(
        QStringLiteral("Never name an individual child or beneficiary, and never give personal health details"));
    // The stored value isn't consulted. The box shows as ticked and can't be changed, and
    // draft_preferences() writes true without reading it, so a record that held false comes back
    // as true after editing. Being fixed, it is also absent from change_signals().
    child_health_checkbox->setChecked(true);
    child_health_checkbox->setEnabled(false);
    child_health_checkbox->setToolTip(QStringLiteral("Always on — this one cannot be turned off."));
    Fields->addWidget(child_health_checkbox);
  });
}

void AIPreferencesDialog::build_model_pane(const AIWritingPreferences& Preferences) {
  add_pane(QStringLiteral("model"), [&](QVBoxLayout* Fields) {
    creativity_choice = choice(ngo_profile::AI_CREATIVITY_LEVELS(), Preferences.Creativity);
    Fields->addWidget(labeled(QStringLiteral("Creativity"), creativity_choice));
    on_failure_choice = choice(ngo_profile::AI_ON_FAILURE(), Preferences.OnFailure);
    Fields->addWidget(labeled(QStringLiteral("If the model fails"), on_failure_choice));
    // 0 means "no override" and the record default (800) is far above the largest allowance.
    const int Budget = std::min(Preferences.TokenBudget == 0 ? ai_budgets::IDENTITY_TOKENS : Preferences.TokenBudget,
                                ai_budgets::IDENTITY_TOKENS);
    // The read-back takes the number shown here. A record that held 0 or the default 800 therefore
    // comes back with IDENTITY_TOKENS after Save, not with its earlier value.
    token_budget_spin = spin(ai_budgets::IDENTITY_FLOOR_TOKENS, ai_budgets::IDENTITY_TOKENS, Budget, 10);
    Fields->addWidget(labeled(QStringLiteral("Identity budget (tokens)"), token_budget_spin));
    Fields->addWidget(locked_note(QStringLiteral("Who you are gets a small, fixed share of the model's window. The grant "
                                                 "call takes the rest — it is the part the model cannot guess.")));
    lock_seed_checkbox = new QCheckBox(QStringLiteral("Reproducible drafts — same settings give the same text"));
    lock_seed_checkbox->setChecked(Preferences.LockSeed);
    // The stored seed is 64 bits wide and the spin box takes an int, so it is limited before the
    // cast. 5,000,000,000 becomes 2,000,000,000, which still fits an int, and -3 becomes 0.
    // Casting first could turn a large seed into an unrelated number.
    const std::int64_t Seed = std::clamp<std::int64_t>(Preferences.Seed, 0, 2000000000);
    // 0 is the "(auto)" position and means that no seed has been chosen. validate() relies on this
    // when reproducible drafts are switched on.
    seed_spin = spin(0, 2000000000, int(Seed), 1, QStringLiteral("(auto)"));
    Fields->addWidget(row({labeled(QStringLiteral(" "), lock_seed_checkbox), labeled(QStringLiteral("Seed"), seed_spin)}));
    Fields->addWidget(locked_note(QStringLiteral("Creativity is stored as a setting, not as a number, so it keeps working if "
                                                 "the model is ever upgraded.")));
  });
}

// ---- wiring, annotations, rail ----

std::vector<ChangeSignal> AIPreferencesDialog::change_signals() const {
  // The list covers the fields that draft_preferences() reads, in roughly the order of the panes.
  // A field left out would still be saved, but changing it wouldn't refresh the preview. The
  // widgets are used without a null test, so this may be called only after the panes have been
  // built.
  std::vector<ChangeSignal> Signals;
  for (ChoiceField* Choice : {tone_choice, reader_choice, narrative_voice_choice, claim_strength_choice,
                              sentence_length_choice, jargon_choice}) {
    Signals.push_back(change_signal(Choice, &ChoiceField::Changed));
  }
  Signals.push_back(change_signal(language_input, &QLineEdit::textChanged));
  for (ChoiceField* Choice :
       {english_variant_choice, spelling_choice, number_format_choice, date_format_choice, currency_style_choice}) {
    Signals.push_back(change_signal(Choice, &ChoiceField::Changed));
  }
  for (QSpinBox* Spin : {min_words_spin, target_words_spin, min_paragraphs_spin, max_paragraphs_spin, min_sentences_spin,
                         max_sentences_spin}) {
    Signals.push_back(change_signal(Spin, &QSpinBox::valueChanged));
  }
  Signals.push_back(change_signal(list_marker_choice, &ChoiceField::Changed));
  Signals.push_back(change_signal(heading_echo_checkbox, &QCheckBox::toggled));
  Signals.push_back(change_signal(preferred_terms_chip_field, &ChipField::ValuesChanged));
  // The tables report the removal of a row, while an addition is noticed through the click on the
  // add button. The refresh waits for the timer, so it doesn't matter whether the row is added
  // before or after this click is handled.
  Signals.push_back(change_signal(banned_terms_table, &DynamicRowsTable::RowRemoved));
  Signals.push_back(change_signal(glossary_table, &DynamicRowsTable::RowRemoved));
  Signals.push_back(change_signal(add_banned_term_button, &QPushButton::clicked));
  Signals.push_back(change_signal(add_glossary_button, &QPushButton::clicked));
  Signals.push_back(change_signal(programmes_table, &DynamicRowsTable::RowRemoved));
  Signals.push_back(change_signal(proof_points_table, &DynamicRowsTable::RowRemoved));
  Signals.push_back(change_signal(add_programme_button, &QPushButton::clicked));
  Signals.push_back(change_signal(add_proof_point_button, &QPushButton::clicked));
  for (ChipField* Chips : {approved_figures_chip_field, nameable_partners_chip_field, do_not_mention_chip_field}) {
    Signals.push_back(change_signal(Chips, &ChipField::ValuesChanged));
  }
  Signals.push_back(change_signal(extra_facts_edit, &QTextEdit::textChanged));
  Signals.push_back(change_signal(style_exemplar_edit, &QTextEdit::textChanged));
  Signals.push_back(change_signal(dignity_checkbox, &QCheckBox::toggled));
  Signals.push_back(change_signal(creativity_choice, &ChoiceField::Changed));
  Signals.push_back(change_signal(on_failure_choice, &ChoiceField::Changed));
  Signals.push_back(change_signal(token_budget_spin, &QSpinBox::valueChanged));
  Signals.push_back(change_signal(seed_spin, &QSpinBox::valueChanged));
  Signals.push_back(change_signal(lock_seed_checkbox, &QCheckBox::toggled));
  // The matrix's signals are moved into the same list, so the constructor can wire the whole
  // dialog with a single loop and needs no special case for the per-section rules.
  for (ChangeSignal& Each : section_rule_matrix->change_signals()) Signals.push_back(std::move(Each));
  return Signals;
}

// The map's keys are those of PANES(). A pane without an entry, such as voice, is simply shown
// without an annotation.
QMap<QString, QString> AIPreferencesDialog::rail_annotations(const AIWritingPreferences& Preferences) const {
  QMap<QString, QString> Annotations;
  // This counts how many of the three lists hold something, not how many entries they hold. Twelve
  // preferred terms with no banned terms and no acronyms give "1/3".
  const int Vocabulary = int(!Preferences.PreferredTerms.isEmpty()) + int(!Preferences.BannedTerms.isEmpty()) +
                         int(!Preferences.Glossary.isEmpty());
  Annotations.insert(QStringLiteral("vocabulary"), QString::number(Vocabulary) + QStringLiteral("/3"));
  // Six sources are counted, and text that is only spaces counts as empty. The "never mention"
  // list is left out of the total, although it sits on the same pane. Two programmes and a style
  // exemplar give "2/6".
  const int Facts = int(!Preferences.Programmes.isEmpty()) + int(!Preferences.ProofPoints.isEmpty()) +
                    int(!Preferences.ApprovedFigures.isEmpty()) + int(!Preferences.NameablePartners.isEmpty()) +
                    int(!text::is_blank(Preferences.ExtraFacts)) + int(!text::is_blank(Preferences.StyleExemplar));
  Annotations.insert(QStringLiteral("facts"), QString::number(Facts) + QStringLiteral("/6"));
  // With no rules the text is empty, and rail_text then leaves out the gap as well, so the row
  // reads as a plain label and not as "0 set".
  Annotations.insert(QStringLiteral("structure"), Preferences.SectionRules.isEmpty()
                                                      ? QString()
                                                      : QString::number(Preferences.SectionRules.size()) +
                                                            QStringLiteral(" set"));
  Annotations.insert(QStringLiteral("guardrails"), QStringLiteral("🔒"));
  return Annotations;
}

void AIPreferencesDialog::relabel_rail(const QMap<QString, QString>& Annotations) {
  // A fixed width reaches width() only once the layout has run; the fixed width is the one meant.
  const bool IsCollapsed = std::min(rail->width(), rail->maximumWidth()) <= RAIL_COLLAPSED_WIDTH;
  // The loop stops at the shorter of the two lists, so it does nothing on an empty rail and never
  // reads past the end of PANES().
  for (int I = 0; I < rail->count() && I < int(PANES().size()); ++I) {
    QListWidgetItem* Item = rail->item(I);
    const QString Key = Item->data(Qt::UserRole).toString();
    // A key missing from the map yields an empty string, which clears an annotation left over from
    // an earlier call.
    Item->setText(rail_text(PANES()[std::size_t(I)], Annotations.value(Key), IsCollapsed));
    // The height is worked out again because a changed annotation can move a row between one line
    // and two. The expanded width is used even on a collapsed rail; the text is then a single
    // icon.
    size_rail_row(Item, rail->font(), expanded_rail_width_ - RAIL_TEXT_INSET_PX);
  }
}

// The rail narrows or widens here, but its texts aren't touched. relabel_rail decides between icon
// and full text from the rail's width, so it has to run after this.
void AIPreferencesDialog::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  guarded(QStringLiteral("AIPreferencesDialog.resizeEvent"), [&] {
    // The comparison uses the new width of the dialog, not of the rail, so the rail's own change
    // of width can't set it switching back and forth. At exactly RAIL_COLLAPSE_WIDTH the rail
    // stays expanded.
    rail->setFixedWidth(Event->size().width() < RAIL_COLLAPSE_WIDTH ? RAIL_COLLAPSED_WIDTH : expanded_rail_width_);
    // Dragging the window edge sends many resize events; restarting the timer leaves one refresh
    // for the end of the drag.
    if (preview_timer_ != nullptr) preview_timer_->start();
  });
}

// ---- validation, save, values ----

std::optional<QString> AIPreferencesDialog::validate() const {
  if (target_words_spin->value() < min_words_spin->value()) {
    return QStringLiteral("Target words cannot be lower than the minimum words per section.");
  }
  if (max_paragraphs_spin->value() < min_paragraphs_spin->value()) {
    return QStringLiteral("Maximum paragraphs cannot be lower than the minimum.");
  }
  if (max_sentences_spin->value() < min_sentences_spin->value()) {
    return QStringLiteral("Maximum sentences per paragraph cannot be lower than the minimum.");
  }
  // Seed 0 stands for "(auto)" and so can't promise the same text twice. It is refused only while
  // the box is ticked; with the box off, 0 is a normal value.
  if (lock_seed_checkbox->isChecked() && seed_spin->value() == 0) {
    return QStringLiteral("Reproducible drafts need a seed. Enter any number, or turn the setting off.");
  }
  return std::nullopt;
}

void AIPreferencesDialog::on_save_clicked() {
  // On a failed check the dialog stays open with the entries as they are, so the user can correct
  // the one that was named. A second problem shows up at the next Save.
  if (const std::optional<QString> Message = validate()) {
    prompter::current().warning(this, QStringLiteral("Check your entries"), *Message);
    return;
  }
  // Nothing is stored here. The dialog closes as accepted, and its widgets keep their contents, so
  // get_values() can still be called on it afterwards.
  accept();
}

json_text::Json AIPreferencesDialog::get_values() const {
  // The preferences are nested under the name of the profile member they belong to, so the result
  // holds a single changed field and no copy of the rest of the profile.
  json_text::Json Values = json_text::Json::object();
  Values["AIPreferences"] = record_json::to_json_safe(draft_preferences());
  return Values;
}

// Reads the widgets as they stand, without calling validate(), so the result may hold limits that
// Save would refuse. Rows lacking their key field are dropped: a banned term needs its phrase, a
// programme its name and a proof point its claim, while an acronym needs both halves. An acronym
// row with no expansion is therefore left out of the record.
AIWritingPreferences AIPreferencesDialog::draft_preferences() const {
  // FieldPriorityOrder and ModelProfileId have no control in this dialog. They are carried over
  // from the stored preferences, because otherwise a Save would set them back to their defaults.
  const AIWritingPreferences& Stored = profile_.AIPreferences;
  const QString Language = text::strip(language_input->text());
  // Designated initialisers must follow the order in which the struct declares its members, so a
  // new field has to go in at its matching place. One that is forgotten still compiles and takes
  // its default value, which would drop what the user entered.
  return AIWritingPreferences{
      .Tone = tone_choice->currentText(),
      .Reader = reader_choice->currentText(),
      .NarrativeVoice = narrative_voice_choice->currentText(),
      .ClaimStrength = claim_strength_choice->currentText(),
      .SentenceLength = sentence_length_choice->currentText(),
      .Language = Language.isEmpty() ? QStringLiteral("English") : Language,
      .EnglishVariant = english_variant_choice->currentText(),
      .NumberFormat = number_format_choice->currentText(),
      .DateFormat = date_format_choice->currentText(),
      .CurrencyStyle = currency_style_choice->currentText(),
      .MinWords = min_words_spin->value(),
      .TargetWords = target_words_spin->value(),
      .MinParagraphs = min_paragraphs_spin->value(),
      .MaxParagraphs = max_paragraphs_spin->value(),
      .MinSentencesPerParagraph = min_sentences_spin->value(),
      .MaxSentencesPerParagraph = max_sentences_spin->value(),
      .ListMarker = list_marker_choice->currentText(),
      .AllowHeadingEcho = heading_echo_checkbox->isChecked(),
      .PreferredTerms = preferred_terms_chip_field->values(),
      // The records are trimmed, so an empty key field is a blank one on screen.
      .BannedTerms = banned_terms_table->models_of<BannedTermRowWidget>(
          [](const BannedTerm& Term) { return !Term.Phrase.isEmpty(); }),
      .Glossary = glossary_table->models_of<GlossaryRowWidget>(
          [](const GlossaryEntry& Entry) { return !Entry.Acronym.isEmpty() && !Entry.Expansion.isEmpty(); }),
      .JargonLevel = jargon_choice->currentText(),
      .Spelling = spelling_choice->currentText(),
      .ExtraFacts = text::strip(extra_facts_edit->toPlainText()),
      .Programmes = programmes_table->models_of<ProgrammeRowWidget>(
          [](const FlagshipProgramme& Programme) { return !Programme.Name.isEmpty(); }),
      .ProofPoints = proof_points_table->models_of<ProofPointRowWidget>(
          [](const ProofPoint& Point) { return !Point.Claim.isEmpty(); }),
      .ApprovedFigures = approved_figures_chip_field->values(),
      .NameablePartners = nameable_partners_chip_field->values(),
      .DoNotMention = do_not_mention_chip_field->values(),
      .StyleExemplar = text::strip(style_exemplar_edit->toPlainText()),
      .FieldPriorityOrder = Stored.FieldPriorityOrder,
      .UseDignityLanguage = dignity_checkbox->isChecked(),
      .ProtectChildAndHealthData = true,
      .ModelProfileId = Stored.ModelProfileId,
      .Creativity = creativity_choice->currentText(),
      .TokenBudget = token_budget_spin->value(),
      .LockSeed = lock_seed_checkbox->isChecked(),
      .Seed = seed_spin->value(),
      .OnFailure = on_failure_choice->currentText(),
      .SectionRules = section_rule_matrix->to_model(),
  };
}

}  // namespace qz
