/*
 * Builds the message that asks the model for one section: an instruction, a line about failed
 * checks if there are any, and a compact JSON brief. The factory checks that mode and options
 * belong together and creates the matching brief, whose constructor filters and shortens the
 * input. user_prompt then drives the rest: to_json serialises through dump and to_dict, to_dict
 * merges the mode's body with the shared keys, and drop_empty clears what has no value. Trimming
 * removes entries from the brief itself, so a brief that was cut stays cut.
 */
#include "services/import/writing/brief.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/ai_model_manager.h"
#include "services/rules/house_rules.h"
#include "utils/text.h"

namespace qz::import_brief {
namespace {

using Json = json_text::Json;

Json texts(const QStringList& List) {
  Json Array = Json::array();
  for (const QString& S : List) Array.push_back(S.toStdString());
  return Array;
}

// Numbers and booleans do not count as empty here; drop_empty treats 0 and false separately, and
// only for object members.
bool is_empty_value(const Json& V) {
  return V.is_null() || (V.is_string() && V.get_ref<const std::string&>().empty()) || (V.is_array() && V.empty()) ||
         (V.is_object() && V.empty());
}

}  // namespace

QString INSTRUCTION() {
  return QStringLiteral(
      "Write the section described by the JSON below. Use only the facts in \"facts\". Every sentence must make a new "
      "point: never say again what \"already_said\" says or what an earlier sentence of yours says. Reply with the "
      "finished text only: no JSON, no headings, no markdown.");
}

QString FIX_LINE() {
  return QStringLiteral("Your previous answer failed these checks \u2014 fix them (listed in \"fix\").");
}

QString NO_FACTS() {
  return QStringLiteral("none given: write only general sentences about the purpose, with no numbers or names");
}

// Joining the split words with single blanks first keeps line breaks from reaching the sentence
// splitter. With Words at 14, a first sentence of 20 words gives 14 words and "…", while one of
// exactly 14 comes back without the mark.
QString summarise_point(const QString& Text, int Words) {
  const QStringList Sentences = proposal_house_rules::split_sentences(text::split(Text).join(u' '));
  if (Sentences.isEmpty()) return {};
  const QStringList All = text::split(Sentences.first());
  if (All.size() <= Words) return All.join(u' ');
  return All.mid(0, Words).join(u' ') + u'\u2026';
}

Json drop_empty(const Json& Value) {
  if (Value.is_object()) {
    Json Result = Json::object();
    for (const auto& [Key, Member] : Value.items()) {
      // The member is cleaned before it is tested, so an object whose members all fall away
      // disappears as well: {"write": {"words": 0}} becomes {}.
      Json Clean = drop_empty(Member);
      if (is_empty_value(Clean)) continue;
      if (Clean.is_boolean() && !Clean.get<bool>()) continue;
      if (Clean.is_number() && Clean.get<double>() == 0.0) continue;
      Result[Key] = std::move(Clean);
    }
    return Result;
  }
  if (Value.is_array()) {
    // List items are tested before they are cleaned, and 0 or false inside a list stays, since a
    // position in a list can carry meaning.
    Json Result = Json::array();
    for (const Json& Item : Value)
      if (!is_empty_value(Item)) Result.push_back(drop_empty(Item));
    return Result;
  }
  return Value;
}

SectionBrief::SectionBrief(const QString& SectionText, const QString& PurposeText, const FactMap& GivenFacts,
                           const FactMap& Labels, const QStringList& Checks, const QStringList& Said)
    : Section(SectionText.isEmpty() ? QStringLiteral("Untitled section") : SectionText), Purpose(PurposeText) {
  // Facts keep the order in which they are given, and that order is their priority: to_json cuts
  // from the end. Two keys that map to one label share an entry, which keeps the earlier position
  // but takes the later value.
  for (const auto& [Key, Value] : GivenFacts) {
    if (Value.isEmpty()) continue;
    QString Label = Key;
    for (const auto& [From, To] : Labels)
      if (From == Key) {
        Label = To;
        break;
      }
    auto Existing = std::find_if(Facts.begin(), Facts.end(), [&](const auto& E) { return E.first == Label; });
    if (Existing != Facts.end())
      Existing->second = Value;
    else
      Facts.emplace_back(Label, Value);
  }
  for (const QString& Check : Checks)
    if (!Check.isEmpty() && !FailedChecks.contains(Check)) FailedChecks << Check;
  for (const QString& Point : Said) {
    // The limit counts the summaries kept, so points without a sentence do not use up one of the
    // three places.
    if (AlreadySaid.size() >= MAX_ALREADY_SAID) break;
    const QString Summary = summarise_point(Point);
    if (!Summary.isEmpty()) AlreadySaid << Summary;
  }
}

Json SectionBrief::to_dict() const {
  Json Data = Json::object();
  Data["section"] = Section.toStdString();
  Data["purpose"] = Purpose.toStdString();
  // The mode's keys go in after section and purpose and before the rest, so a body may replace
  // those two but not facts, already_said or fix.
  const Json Own = body();
  for (const auto& [Key, Value] : Own.items()) Data[Key] = Value;
  if (Facts.empty()) {
    // Without facts the value is a sentence instead of an object; an empty object would be removed
    // by drop_empty and the model would not learn that it has none.
    Data["facts"] = NO_FACTS().toStdString();
  } else {
    Json Map = Json::object();
    for (const auto& [Label, Value] : Facts) Map[Label.toStdString()] = Value.toStdString();
    Data["facts"] = Map;
  }
  Data["already_said"] = texts(AlreadySaid);
  Data["fix"] = texts(FailedChecks);
  // Options left at 0 or empty vanish here, which is why the body methods can write them without
  // checking.
  return drop_empty(Data);
}

QString SectionBrief::dump() const {
  json_text::Layout Layout = json_text::Layout::compact_tight();
  // Characters outside ASCII stay as they are; written as escapes, each would count as six or more
  // characters against BRIEF_MAX_CHARS.
  Layout.EnsureAscii = false;
  return json_text::dumps_q(to_dict(), Layout);
}

QString SectionBrief::to_json() {
  QString Text = dump();
  // The text is built anew after each cut because the limit applies to the serialised form, with
  // its keys and escapes. If 2500 characters shrink to 2350 with the last fact gone, one cut is
  // enough. One fact stays, so that to_dict does not switch to the no-facts sentence.
  while (text::code_point_length(Text) > BRIEF_MAX_CHARS && Facts.size() > 1) {
    Facts.pop_back();
    WasTrimmed = true;
    Text = dump();
  }
  while (text::code_point_length(Text) > BRIEF_MAX_CHARS && !AlreadySaid.isEmpty()) {
    AlreadySaid.removeLast();
    WasTrimmed = true;
    Text = dump();
  }
  return Text;
}

QString trimmed_log_code(const QString& Section) {
  // The heading is the importer's text: no line break or control character may reach the log,
  // where it could forge a line of its own.
  QString Head = text::cut(Section, 40);
  for (QChar& C : Head)
    if (C.category() == QChar::Other_Control || C == u'\u2028' || C == u'\u2029' || C == u'\u0085') C = u' ';
  return u"ai_brief_trimmed:" + Head;
}

QString SectionBrief::user_prompt() {
  // to_json has to run first: it sets WasTrimmed and removes the entries that no longer fit.
  const QString Brief = to_json();
  if (WasTrimmed) ai_model_manager::log_ai_error(trimmed_log_code(Section));
  QStringList Lines{INSTRUCTION()};
  if (!FailedChecks.isEmpty()) Lines << FIX_LINE();
  Lines << Brief;
  return Lines.join(u'\n');
}

Json PatternBrief::body() const {
  Json Data = Json::object();
  Data["job"] = options_.Job.toStdString();
  Json Write = Json::object();
  // Any format other than "list" asks for a paragraph, and the item counts are then not sent, just
  // as sentences, words and order are not sent for a list.
  if (options_.Format == u"list") {
    Write["format"] = "list";
    Write["items"] = options_.Items;
    Write["words_per_item"] = options_.WordsPerItem;
    Write["rule"] = "one item per line, each line starting with '- ', no introduction";
  } else {
    Write["format"] = "one paragraph";
    Write["sentences"] = options_.Sentences;
    Write["words"] = options_.Words;
    Write["order"] = texts(options_.Order);
  }
  Data["write"] = Write;
  Data["tone"] = options_.Tone.toStdString();
  Data["reasoning_order"] = texts(options_.ReasoningOrder);
  return Data;
}

Json RequirementBrief::body() const {
  Json Data = Json::object();
  Data["question"] = options_.Question.toStdString();
  Data["cover_in_order"] = texts(options_.Cover);
  Data["format"] = options_.Format.toStdString();
  // The limit takes precedence over the word count, so the model is not given two lengths: "250
  // words" becomes "250 words, never more" and Words is ignored.
  if (!options_.Cover.isEmpty()) Data["cover_rule"] = "use the donor's own words for each point";
  if (!options_.Limit.isEmpty())
    Data["limit"] = QString(options_.Limit + u", never more").toStdString();
  else if (options_.Words != 0)
    Data["words"] = options_.Words;
  return Data;
}

Json BlueprintBrief::body() const {
  Json Data = Json::object();
  Json Write = Json::object();
  Write["format"] = "paragraphs separated by a blank line";
  Write["paragraphs"] = options_.Paragraphs;
  Write["words"] = options_.Words;
  Data["write"] = Write;
  Data["cover_in_order"] = texts(options_.Cover);
  Data["tone"] = options_.Tone.toStdString();
  return Data;
}

// Mode and the kind of Options must both match, as the variant alone would let a pattern's options
// reach another mode's brief.
std::unique_ptr<SectionBrief> SectionBriefFactory::create(const QString& Mode, const QString& Section,
                                                          const QString& Purpose, const FactMap& Facts,
                                                          const FactMap& Labels, const QStringList& FailedChecks,
                                                          const QStringList& AlreadySaid, const BriefOptions& Options) {
  if (Mode == QLatin1String(MODE_PATTERN) && std::holds_alternative<PatternOptions>(Options))
    return std::make_unique<PatternBrief>(Section, Purpose, Facts, Labels, FailedChecks, AlreadySaid,
                                          std::get<PatternOptions>(Options));
  if (Mode == QLatin1String(MODE_REQUIREMENT) && std::holds_alternative<RequirementOptions>(Options))
    return std::make_unique<RequirementBrief>(Section, Purpose, Facts, Labels, FailedChecks, AlreadySaid,
                                              std::get<RequirementOptions>(Options));
  if (Mode == QLatin1String(MODE_BLUEPRINT) && std::holds_alternative<BlueprintOptions>(Options))
    return std::make_unique<BlueprintBrief>(Section, Purpose, Facts, Labels, FailedChecks, AlreadySaid,
                                            std::get<BlueprintOptions>(Options));
  const bool IsKnown = Mode == QLatin1String(MODE_PATTERN) || Mode == QLatin1String(MODE_REQUIREMENT) ||
                       Mode == QLatin1String(MODE_BLUEPRINT);
  // A known mode arrives here only with options of another kind, and it gets a message of its own
  // to tell that mistake from a misspelt mode.
  if (IsKnown)
    throw std::invalid_argument("The options given are not those of a " + Mode.toStdString() + " brief");
  throw std::invalid_argument("Unknown section brief mode: '" + Mode.toStdString() + "'");
}

}  // namespace qz::import_brief
