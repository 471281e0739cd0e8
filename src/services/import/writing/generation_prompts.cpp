/*
 * Builds what one model call needs: the system prompt, the user prompt and the reply length in
 * tokens. Each of the three builders works out a word target, fills the options record of its
 * mode, lets the brief factory combine it with the facts, failed checks and sentences already
 * said, and ends in finish_prompt. For prose the same word target goes into the brief and the
 * token budget, so the two must change together. Nothing but constant tables outlives a call, so a
 * retry is simply a new call with the failed checks passed in.
 */
#include "services/import/writing/generation.h"

#include "services/ai/content_guard.h"
#include "services/ai/prompt_builder.h"
#include "services/import/writing/brief.h"
#include "services/rules/house_rules.h"
#include "utils/text.h"

namespace qz::import_generation {
namespace {

const QString FACTS_RULE =
    QStringLiteral("Use only the facts given. Never state a number, date, place or name that is not in the facts.");
// A blueprint section has no source paragraph to take a tone from, so its tone is fixed here, in
// the shape tone_text gives: stance, register, voice, without label or full stop.
const QString BLUEPRINT_TONE = QStringLiteral("neutral and confident, formal, written as \"we\"");

// Scans in table order and returns the first exact, case-sensitive match, or Otherwise when the
// key is absent.
QString lookup(const FactMap& Table, const QString& Key, const QString& Otherwise) {
  for (const auto& [Name, Value] : Table)
    if (Name == Key) return Value;
  return Otherwise;
}

// Words sets just the token budget here. The length the model reads is already in Brief, so a
// caller has to derive both from one number or replies get cut short.
PromptTriple finish_prompt(import_brief::SectionBrief& Brief, const QString& SkillText, int Words) {
  return {system_prompt(SkillText), Brief.user_prompt(), num_predict_for(Words)};
}

}  // namespace

const FactMap& FIELD_LABELS() {
  static const FactMap Labels{
      {QStringLiteral("NGOName"), QStringLiteral("Organisation")},
      {QStringLiteral("GrantCall.Title"), QStringLiteral("Donor's programme (name it only in a cover letter)")},
      {QStringLiteral("GrantCall.DonorName"), QStringLiteral("Donor")},
      {QStringLiteral("GrantCall.MaxFunding"), QStringLiteral("Amount available")},
      {QStringLiteral("GrantCall.KeyPoints"), QStringLiteral("Donor priorities")},
      {QStringLiteral("GrantCall.Deadline"), QStringLiteral("Deadline")},
      {QStringLiteral("IsAspirationalDistrict"), QStringLiteral("Aspirational (priority) district")},
      {QStringLiteral("ApproachDescription"), QStringLiteral("Approach")},
      {QStringLiteral("FlagshipProgrammes"), QStringLiteral("Programmes")},
      {QStringLiteral("ImpactMetrics"), QStringLiteral("Results so far")},
      {QStringLiteral("ProofPoints"), QStringLiteral("Proof points")},
      {QStringLiteral("TeamMembers"), QStringLiteral("Team")},
      {QStringLiteral("FundingHistory"), QStringLiteral("Past funding")},
      {QStringLiteral("FocusAreas"), QStringLiteral("Focus areas")},
      {QStringLiteral("EstablishedYear"), QStringLiteral("Established")},
      {QStringLiteral("SuccessStories"), QStringLiteral("Stories")},
  };
  return Labels;
}

QString sentence_job(const QString& Label) {
  // Keys are the labels found in a pattern's SentencePlan. A plan of "context", "evidence" and a
  // label the table lacks becomes "sets the scene", "gives a fact or figure from the facts", "adds
  // a detail".
  static const FactMap Jobs{
      {QStringLiteral("context"), QStringLiteral("sets the scene")},
      {QStringLiteral("evidence"), QStringLiteral("gives a fact or figure from the facts")},
      {QStringLiteral("cause"), QStringLiteral("explains why")},
      {QStringLiteral("effect"), QStringLiteral("says what follows from it")},
      {QStringLiteral("contrast"), QStringLiteral("draws a contrast")},
      {QStringLiteral("plan"), QStringLiteral("says what will be done")},
      {QStringLiteral("call to action"), QStringLiteral("asks for support")},
      {QStringLiteral("claim"), QStringLiteral("makes the main point")},
  };
  return lookup(Jobs, Label, QStringLiteral("adds a detail"));
}

QString role_job(const QString& Role) {
  // Kept apart from the sentence table because the same word means another job for a whole
  // paragraph: "context" here is "describes the setting and the need", there "sets the scene".
  static const FactMap Jobs{
      {QStringLiteral("context"), QStringLiteral("describes the setting and the need")},
      {QStringLiteral("evidence"), QStringLiteral("shows results with facts")},
      {QStringLiteral("reasoning"), QStringLiteral("explains why the work matters")},
      {QStringLiteral("approach"), QStringLiteral("explains how the work is done")},
      {QStringLiteral("detail"), QStringLiteral("explains the work in detail")},
      {QStringLiteral("list"), QStringLiteral("lists the points")},
      {QStringLiteral("closing"), QStringLiteral("closes the section")},
      {QStringLiteral("call to action"), QStringLiteral("asks for support")},
  };
  return lookup(Jobs, Role, QStringLiteral("explains the work"));
}

// The persona and the safety request are constants linked into this program, so they cannot
// fail to be there and need no stand-in.
QString system_prompt(const QString& SkillText) {
  QStringList Parts;
  // The order of the list is the order in the prompt, with the safety request last. The braced
  // list needs one type for all its entries, hence toString() on the constants that are not
  // QString. The empty test leaves out a missing skill text, which would otherwise add a second
  // blank at the join.
  for (const QString& Part : {ai_prompt_builder::PERSONA_EDITOR_IN_CHIEF.toString(), grantsmanship::CRAFT_RULES,
                              proposal_house_rules::HOUSE_RULES, FACTS_RULE, SkillText,
                              text::strip(ai_content_guard::SAFETY_SUFFIX.toString())})
    if (!Part.isEmpty()) Parts << text::strip(Part);
  return Parts.join(u' ');
}

QString tone_line(const ParagraphPattern& Pattern) {
  // A tentative or neutral source does not pass its stance on; both become "neutral and
  // confident". Stance "tentative", register "formal" and voice "impersonal" give "Tone: neutral
  // and confident, formal, impersonal."
  const QString Stance =
      Pattern.Stance == u"tentative" || Pattern.Stance == u"neutral" ? QStringLiteral("neutral and confident") : Pattern.Stance;
  // "we" is the default, so an empty or unfamiliar voice also ends up here.
  QString Voice = QStringLiteral("written as \"we\"");
  if (Pattern.Voice == u"third-person")
    Voice = QStringLiteral("written about the organisation: name it once, then \"the organisation\" or \"it\"");
  else if (Pattern.Voice == u"impersonal")
    Voice = QStringLiteral("impersonal");
  return u"Tone: " + Stance + u", " + Pattern.Register + u", " + Voice + u".";
}

// The 6 is the length of "Tone: ", so a change to the label in tone_line needs a change here too.
QString tone_text(const ParagraphPattern& Pattern) { return text::rstrip(tone_line(Pattern).mid(6), QStringLiteral(".")); }

int num_predict_for(int Words) {
  // The cast drops the fraction before 40 is added: 125 words give 227.5, so 227 + 40 = 267
  // tokens. Up to 44 words the lower bound of 120 applies, and from 473 words on the upper bound
  // of 900.
  const int Tokens = static_cast<int>(double(Words) * 1.4 * 1.3) + 40;
  return std::clamp(Tokens, MIN_NUM_PREDICT, MAX_NUM_PREDICT);
}

PromptTriple build_pattern_prompt(const QString& Heading, const std::optional<QString>& SectionKey,
                                  const ParagraphPattern& Pattern, const FactMap& Facts, const QString& Kind, int Items,
                                  int WordsPerItem, const QStringList& FailedChecks, const QString& SkillText,
                                  const QStringList& AlreadySaid) {
  const QString Purpose = grantsmanship::purpose_for(SectionKey.value_or(QString()), Heading);
  import_brief::PatternOptions Options;
  int Words = 0;
  if (Kind == u"bullet" || Kind == u"number") {
    // These floors affect the token budget alone; the brief still gets the source's own
    // WordsPerItem. Five items of 4 words count as 5 × 6 = 30, eight items of 12 words as 96.
    Words = std::max(30, Items * std::max(WordsPerItem, 6));
    Options.Format = QStringLiteral("list");
    Options.Items = Items;
    Options.WordsPerItem = WordsPerItem;
  } else {
    QStringList Order;
    for (const QString& Label : Pattern.SentencePlan) Order << sentence_job(Label);
    // A pattern without a sentence plan still gets one step, so the brief's order is not empty.
    if (Order.isEmpty()) Order << sentence_job(QStringLiteral("context"));
    // Very short source paragraphs are raised to 25 words, and below to at least one sentence, so
    // the brief does not ask for a reply of no length.
    Words = std::max(Pattern.Words, 25);
    Options.Job = role_job(Pattern.Role);
    Options.Sentences = std::max(Pattern.Sentences, 1);
    Options.Words = Words;
    Options.Order = Order;
    Options.ReasoningOrder = Pattern.Connectives;
  }
  Options.Tone = tone_text(Pattern);
  auto Brief = import_brief::SectionBriefFactory::create(QString::fromLatin1(import_brief::MODE_PATTERN), Heading, Purpose,
                                                         Facts, FIELD_LABELS(), FailedChecks, AlreadySaid, Options);
  return finish_prompt(*Brief, SkillText, Words);
}

PromptTriple build_requirement_prompt(const Requirement& Question, const std::optional<QString>& SectionKey,
                                      const FactMap& Facts, const QStringList& FailedChecks, const QString& SkillText,
                                      int TargetWords, const QStringList& AlreadySaid) {
  // The donor's limit overrides this: a limit in words replaces even a given TargetWords, and one
  // in characters is divided by 6, so 1200 characters become 200 words and 60 become 15, not 10.
  // Other units leave Words alone and reach the model through the Limit text.
  int Words = TargetWords != 0 ? TargetWords : 200;
  QString Limit;
  if (Question.LimitMax != 0) {
    if (Question.LimitUnit == u"words")
      Words = Question.LimitMax;
    else if (Question.LimitUnit == u"characters")
      Words = std::max(15, Question.LimitMax / 6);
    Limit = QString::number(Question.LimitMax) + u' ' + Question.LimitUnit;
  }
  // The blank line matters: the writer later cuts an accepted prose answer into blocks at blank
  // lines.
  QString Format = QStringLiteral("prose paragraphs separated by a blank line");
  if (Question.Format == u"bullets")
    Format = QStringLiteral("a list, one item per line, each starting with '- '");
  else if (Question.Format == u"yes/no")
    Format = QStringLiteral("start with Yes or No, then one sentence of explanation");
  // The general purpose text is given just when the donor listed no points, so it does not compete
  // with the donor's own.
  const QString Purpose =
      Question.MustCover.isEmpty() ? grantsmanship::purpose_for(SectionKey.value_or(QString()), Question.Question) : QString();
  import_brief::RequirementOptions Options{Question.Question, Question.MustCover, Limit, Words, Format};
  auto Brief = import_brief::SectionBriefFactory::create(QString::fromLatin1(import_brief::MODE_REQUIREMENT),
                                                         Question.Question, Purpose, Facts, FIELD_LABELS(), FailedChecks,
                                                         AlreadySaid, Options);
  return finish_prompt(*Brief, SkillText, Words);
}

PromptTriple build_blueprint_prompt(const QString& Heading, const std::optional<QString>& SectionKey,
                                    const FactMap& Facts, int Paragraphs, int Words, const QStringList& Parts,
                                    const QStringList& FailedChecks, const QString& SkillText,
                                    const QStringList& AlreadySaid) {
  // Words is the length of the whole section, not of one paragraph; the token budget below has to
  // hold all of them.
  import_brief::BlueprintOptions Options{Paragraphs, Words, Parts, BLUEPRINT_TONE};
  auto Brief = import_brief::SectionBriefFactory::create(
      QString::fromLatin1(import_brief::MODE_BLUEPRINT), Heading,
      grantsmanship::purpose_for(SectionKey.value_or(QString()), Heading), Facts, FIELD_LABELS(), FailedChecks,
      AlreadySaid, Options);
  return finish_prompt(*Brief, SkillText, Words);
}

QString SectionResult::Text() const {
  QStringList Texts;
  // Waiting and unwritten blocks have no text; skipping them keeps stray blank lines out. The text
  // is joined anew on each call, so it follows later edits to the blocks.
  for (const GeneratedBlock& Block : Blocks)
    if (!Block.Text.isEmpty()) Texts << Block.Text;
  return Texts.join(QStringLiteral("\n\n"));
}

}  // namespace qz::import_generation
