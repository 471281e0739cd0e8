/*
 * Writes one section by one of three scenarios: from the source's paragraph patterns, from a
 * blueprint, or as the answer to a donor's question. Each opens a scope and calls begin for the
 * thread's section state, picks facts, and hands write_one a closure that builds the prompt and
 * one that checks the reply. A missing model gives a waiting block, a lost draft the profile's own
 * words, an accepted draft its text. All three end in section_marker, which first runs the house
 * rules over the blocks and then settles marker and reason. Finished sentences go into
 * written_by_section_, shared between workers under lock_.
 */
#include "services/import/writing/generation.h"

#include "services/profile/contact.h"
#include "services/rules/house_rules.h"
#include "services/rules/sentence_meaning.h"
#include "utils/json_text.h"
#include "utils/text.h"

namespace qz::import_generation {

namespace hr = proposal_house_rules;
namespace oc = import_output_check;

namespace {

GeneratedBlock waiting_block(int Index, const QString& Kind) {
  GeneratedBlock Block{Index, Kind};
  Block.IsEmpty = true;
  // The reason is the bare prefix, the wording section_marker looks for in a plan item's reason to
  // drop it once the section has been written.
  Block.Reason = WAITING_REASON_PREFIX.toString();
  return Block;
}

// A key that matches no blueprint gives an empty list, and the section is then asked for without
// named parts.
QStringList blueprint_parts(const std::optional<QString>& OrgKey) {
  const QString Key = OrgKey.value_or(QString());
  for (const auto& Blueprint : grantsmanship::SECTION_BLUEPRINTS)
    if (Blueprint.Key == Key) return Blueprint.Checklist;
  return {};
}

// One block per paragraph of an accepted reply, each carrying the whole reply's checks.
void append_paragraph_blocks(SectionResult& Section, const Validation& Draft, const QString& Kind) {
  // The slot is -1 because these paragraphs answer to no source position. The checks ran on the
  // reply as a whole and cannot be assigned to one paragraph, so each block gets them all;
  // section_marker names a repeated problem once.
  for (const QString& Piece : blank_line_pieces(Draft.Text)) {
    GeneratedBlock Block{-1, Kind, Piece};
    Block.Soft = Draft.Soft;
    Block.Hard = Draft.Hard;
    Section.Blocks.push_back(Block);
  }
}

QString fact_value(const FactMap& Facts, const QString& Key) {
  for (const auto& [Name, Value] : Facts)
    if (Name == Key) return Value;
  return {};
}

}  // namespace

// Ends the calling thread's section state when a scenario returns, however it returns.
struct ImportSectionWriter::SectionScope {
  ImportSectionWriter& Writer;
  ~SectionScope() { Writer.end_section(); }
};

// The part of the options all scenarios share. Source hashes, limit, points to cover and
// permission for several paragraphs are left to the caller, as they differ: write_answer, for one,
// sets no source hashes.
ValidationOptions ImportSectionWriter::check_options(const QString& Kind) const {
  ValidationOptions Options;
  Options.ForeignNames = ForeignNames;
  Options.Kind = Kind;
  return Options;
}

SectionResult ImportSectionWriter::write_from_blueprint(const PlanItem& Item, const QString& Heading, int Paragraphs,
                                                        int Words) {
  // Declared before begin, so the thread's state is ended even when a later step throws. The
  // return expression runs before the scope's destructor, so section_marker can still read the
  // section's voice.
  const SectionScope Scope{*this};
  begin(Item);
  SectionResult Section{Item.SourceId};
  const FactMap Facts = facts_for_role(Item.FactsUsed, QStringLiteral("detail"), Item.OrgKey);
  const QStringList Parts = blueprint_parts(Item.OrgKey);
  const std::optional<QString> Key = Item.OrgKey;
  // The closure calls already_said() each time it runs, not when it is made, so a retry is briefed
  // with the sentences known at that moment.
  const PromptFn Prompt = [this, Heading, Key, Facts, Paragraphs, Words, Parts](const QStringList& Failed) {
    return build_blueprint_prompt(Heading, Key, Facts, Paragraphs, Words, Parts, Failed, SkillText, already_said());
  };
  ValidationOptions Options = check_options(QStringLiteral("paragraph"));
  Options.SourceHashes = *SourceHashes;
  // The reply is asked for as several paragraphs, so blank lines have to be accepted here, unlike
  // for a single source paragraph.
  Options.AllowParagraphs = true;
  const CheckFn Check = [this, Options](const QString& Raw) {
    return validate_generated_paragraph(Raw, std::nullopt, Allowed, Options);
  };
  const Written Out = write_one(Prompt, Check, Key, Facts);
  // Tested before the draft: without a model the section is marked as waiting instead of being
  // filled with profile text.
  if (Out.IsUnavailable) {
    Section.IsModelUnavailable = true;
    Section.Blocks.push_back(waiting_block(-1, QStringLiteral("paragraph")));
    return section_marker(Section, Item, false);
  }
  if (!Out.Best || Out.Best->IsDiscarded) {
    // The fallback draws on all the plan's facts, not the selection made for the prompt, which
    // gives it more prose to choose from.
    Section.Blocks.push_back(fallback_block(-1, QStringLiteral("paragraph"), Item.FactsUsed.empty() ? Facts : Item.FactsUsed,
                                            QStringLiteral("Could not write this section from your data")));
    return section_marker(Section, Item, false);
  }
  Section.Lint << Out.Issues;
  append_paragraph_blocks(Section, *Out.Best, QStringLiteral("paragraph"));
  return section_marker(Section, Item, !Out.Best->Soft.isEmpty());
}

SectionResult ImportSectionWriter::write_from_pattern(const PlanItem& Item, const OutlineNode& Node) {
  std::vector<int> Slots;
  for (int Index = 0; Index < int(Node.Body.size()); ++Index) {
    const BodyItem& Body = Node.Body[size_t(Index)];
    // Items without a pattern are left out here, which is what allows the code below to
    // dereference Pattern unchecked.
    if ((Body.Kind == u"paragraph" || Body.Kind == u"bullet" || Body.Kind == u"number") && Body.Pattern)
      Slots.push_back(Index);
  }
  // Must come before the scope and begin: write_from_blueprint opens its own scope and starts the
  // section itself.
  if (Slots.empty()) return write_from_blueprint(Item, Node.Heading, 2, 150);
  const SectionScope Scope{*this};

  int ThirdPerson = 0;
  for (const int Index : Slots)
    if (Node.Body[size_t(Index)].Pattern->Voice == u"third-person") ++ThirdPerson;
  // One voice is chosen for the whole section, since the house rules apply a single voice to its
  // blocks. It takes a strict majority: 3 third-person slots of 4 give 6 > 4 and the third person,
  // 2 of 4 give 4 > 4, which is false, and "we".
  const bool IsThird = 2 * ThirdPerson > int(Slots.size());
  begin(Item, (IsThird ? hr::VOICE_THIRD : hr::VOICE_WE).toString());

  SectionResult Section{Item.SourceId};
  bool AnySoft = false;
  const std::optional<QString> Key = Item.OrgKey;
  // Slots are written in body order, and one that fails adds its waiting or fallback block and
  // moves on, so each slot yields exactly one block and the others are still written.
  for (const int Index : Slots) {
    const BodyItem& Body = Node.Body[size_t(Index)];
    const ParagraphPattern Pattern = *Body.Pattern;
    const QString Kind = Body.Kind;
    const int Items = Body.Items;
    const int WordsPerItem = Body.WordsPerItem;
    const FactMap Facts = facts_for_role(Item.FactsUsed, Pattern.Role, Key);
    const QString Heading = Node.Heading;
    const PromptFn Prompt = [this, Heading, Key, Pattern, Facts, Kind, Items, WordsPerItem](const QStringList& Failed) {
      return build_pattern_prompt(Heading, Key, Pattern, Facts, Kind, Items, WordsPerItem, Failed, SkillText,
                                  already_said());
    };
    ValidationOptions Options = check_options(Kind);
    Options.ExpectedItems = Items;
    Options.SourceHashes = *SourceHashes;
    const CheckFn Check = [this, Pattern, Options](const QString& Raw) {
      return validate_generated_paragraph(Raw, Pattern, Allowed, Options);
    };
    const Written Out = write_one(Prompt, Check, Key, Facts);
    if (Out.IsUnavailable) {
      Section.IsModelUnavailable = true;
      Section.Blocks.push_back(waiting_block(Index, Kind));
      continue;
    }
    if (!Out.Best || Out.Best->IsDiscarded) {
      Section.Blocks.push_back(fallback_block(Index, Kind, Item.FactsUsed.empty() ? Facts : Item.FactsUsed,
                                              QStringLiteral("Could not write this paragraph from your data")));
      continue;
    }
    Section.Lint << Out.Issues;
    // Just accepted drafts count here. A fallback block reaches review by its own soft entry,
    // which section_marker reads.
    if (!Out.Best->Soft.isEmpty()) AnySoft = true;
    GeneratedBlock Block{Index, Kind, Out.Best->Text};
    Block.Soft = Out.Best->Soft;
    Block.Hard = Out.Best->Hard;
    for (const auto& Issue : Out.Issues) Block.Notes << Issue.Coaching;
    Section.Blocks.push_back(Block);
  }
  return section_marker(Section, Item, AnySoft);
}

SectionResult ImportSectionWriter::write_answer(const PlanItem& Item, const Requirement& Question, int TargetWords) {
  const SectionScope Scope{*this};
  begin(Item);
  SectionResult Section{Item.SourceId};
  const FactMap Facts = facts_for_role(Item.FactsUsed, QStringLiteral("detail"), Item.OrgKey);
  // "yes/no" questions take the paragraph path as well; only "bullets" is checked as a list.
  const QString Kind = Question.Format == u"bullets" ? QStringLiteral("bullet") : QStringLiteral("paragraph");
  const std::optional<QString> Key = Item.OrgKey;
  const PromptFn Prompt = [this, Question, Key, Facts, TargetWords](const QStringList& Failed) {
    return build_requirement_prompt(Question, Key, Facts, Failed, SkillText, TargetWords, already_said());
  };
  ValidationOptions Options = check_options(Kind);
  // A list gets neither limit nor points to cover in its check: its limit is applied after
  // writing, and its points reach the model through the prompt alone.
  if (Kind == u"paragraph") {
    Options.LimitUnit = Question.LimitUnit;
    Options.LimitMax = Question.LimitMax;
    Options.MustCover = Question.MustCover;
    Options.AllowParagraphs = true;
  }
  const CheckFn Check = [this, Options](const QString& Raw) {
    return validate_generated_paragraph(Raw, std::nullopt, Allowed, Options);
  };
  Written Out = write_one(Prompt, Check, Key, Facts);
  if (Out.IsUnavailable) {
    Section.IsModelUnavailable = true;
    Section.Blocks.push_back(waiting_block(-1, Kind));
    return section_marker(Section, Item, false);
  }
  if (!Out.Best || Out.Best->IsDiscarded) {
    GeneratedBlock Block = fallback_block(-1, QStringLiteral("paragraph"), Item.FactsUsed.empty() ? Facts : Item.FactsUsed,
                                          QStringLiteral("Could not answer this question from your data"));
    // The profile's words did not pass through the reply check, so the donor's limit has to be
    // applied to them here.
    if (!Block.Text.isEmpty() && Question.LimitMax != 0)
      Block.Text = trim_to_limit(Block.Text, Question.LimitUnit, Question.LimitMax).first;
    Section.Blocks.push_back(Block);
    return section_marker(Section, Item, false);
  }
  Validation& Draft = *Out.Best;
  if (Kind == u"bullet" && Question.LimitMax != 0) {
    auto [Cut, WasCut] = trim_to_limit(Draft.Text, Question.LimitUnit, Question.LimitMax);
    // WasTrimmed is touched only when something was cut, so a value set by the check is kept.
    if (WasCut) {
      Draft.Text = Cut;
      Draft.WasTrimmed = true;
    }
  }
  Section.Lint << Out.Issues;
  if (Kind == u"paragraph") {
    append_paragraph_blocks(Section, Draft, Kind);
  } else {
    GeneratedBlock Block{-1, Kind, text::strip(Draft.Text)};
    Block.Soft = Draft.Soft;
    Block.Hard = Draft.Hard;
    Section.Blocks.push_back(Block);
  }
  if (Draft.WasTrimmed) Section.Notes << u"Trimmed to the " + Question.limit_text() + u" limit";
  // Trimming counts like a soft failure, so a shortened answer goes to review even when its checks
  // passed.
  return section_marker(Section, Item, !Draft.Soft.isEmpty() || Draft.WasTrimmed);
}

void ImportSectionWriter::apply_house_rules(SectionResult& Section, const PlanItem& Item) {
  QString Name = OrgName;
  // When neither the writer nor the facts hold a name, the limit on name mentions below is
  // skipped.
  if (Name.isEmpty()) Name = fact_value(Item.FactsUsed, QStringLiteral("NGOName"));
  const QString Voice = current_voice();
  // Carried from block to block, so the name's use is counted over the section and not afresh in
  // each paragraph.
  bool IsNamed = false;
  json_text::Json FactsJson = json_text::Json::object();
  for (const auto& [Key, Value] : Item.FactsUsed) FactsJson[Key.toStdString()] = Value.toStdString();
  const ProfileContact Contact = ProfileContactFactory::create(FactsJson);
  QStringList Earlier;
  QStringList Written;
  {
    // Copies the other sections' sentences so that the lock is released before the slow work
    // below. The section's own entry is skipped; otherwise text written for it before would count
    // as a repetition.
    const std::scoped_lock Guard(lock_);
    for (const auto& [Id, Sentences] : written_by_section_)
      if (Id != Section.SourceId) Written << Sentences;
  }
  for (GeneratedBlock& Block : Section.Blocks) {
    if (Block.IsEmpty || Block.Text.isEmpty()) continue;
    // Fallback blocks are known by the note fallback_block puts in Soft. They skip the rewriting
    // and the removal of repeats, but name mentions and contact placeholders are still handled.
    const bool IsFallback = std::any_of(Block.Soft.begin(), Block.Soft.end(),
                                        [](const QString& Entry) { return Entry.contains(FALLBACK_NOTE()); });
    QString Text = Block.Text;
    if (!IsFallback) {
      const QStringList Before = Earlier + Written;
      Text = hr::apply_house_rules(Text, QString(), Voice, false, Before);
      // prepare gets the sentences of this text and of everything it will be compared with, ahead
      // of drop_repeats, which does the comparing.
      QStringList Prepared = hr::split_sentences(Text);
      for (const QString& Entry : Earlier) Prepared << hr::split_sentences(Entry);
      Prepared << Written;
      Meaning->prepare(Prepared);
      Text = Meaning->drop_repeats(Text, Before).first;
    }
    if (!Name.isEmpty()) std::tie(Text, IsNamed) = hr::limit_name_mentions(Text, Name, Voice, IsNamed);
    Text = profile_contact::fill_contact_placeholders(Text, Contact);
    const QString Stripped = text::strip(Text);
    // When the rules leave nothing, the block keeps its earlier text, so a filled block does not
    // turn into an empty one that section_marker would still count as filled.
    if (!Stripped.isEmpty()) Block.Text = Stripped;
    Earlier << Block.Text;
  }
  QStringList Sentences;
  for (const QString& Entry : Earlier) Sentences << hr::split_sentences(Entry);
  // Taken a second time just to store the final sentences, which sections finishing later compare
  // themselves with.
  const std::scoped_lock Guard(lock_);
  oc::put_lines(written_by_section_, Section.SourceId, Sentences);
}

GeneratedBlock ImportSectionWriter::fallback_block(int Index, const QString& Kind, const FactMap& Facts,
                                                   const QString& EmptyReason) const {
  const QString Text = profile_fallback_text(Facts);
  if (Text.isEmpty()) {
    GeneratedBlock Block{Index, Kind};
    Block.IsEmpty = true;
    Block.Reason = EmptyReason;
    return Block;
  }
  // Profile text is prose, so the kind becomes "paragraph" even where a list was asked for; the
  // empty block above keeps the requested kind.
  GeneratedBlock Block{Index, QStringLiteral("paragraph"), Text};
  // The "acceptable output: " start makes section_marker treat the note as an open problem and
  // send the section to review, while the note itself is what apply_house_rules recognises.
  Block.Soft << SOFT_OUTPUT.toString() + u": " + FALLBACK_NOTE();
  return Block;
}

SectionResult& ImportSectionWriter::section_marker(SectionResult& Section, const PlanItem& Item, bool AnySoft) {
  apply_house_rules(Section, Item);
  // These point into Section.Blocks, so no block may be added or removed from here on.
  std::vector<const GeneratedBlock*> Empty, Filled;
  for (const GeneratedBlock& Block : Section.Blocks) (Block.IsEmpty ? Empty : Filled).push_back(&Block);
  if (Filled.empty()) {
    Section.Marker = QString::fromLatin1(import_plan::MARKER_EMPTY);
    Section.Reason = Empty.empty() ? QStringLiteral("Nothing written") : Empty.front()->Reason;
    return Section;
  }
  bool IsRemoved = false;
  QStringList Problems;
  const QString Prefix = SOFT_OUTPUT.toString() + u": ";
  for (const GeneratedBlock* Block : Filled) {
    // Matches the wording of HARD_FACT, HARD_FOREIGN and HARD_COPY. Rewording one of those
    // constants without this line would silently lose the reason given below.
    for (const QString& Entry : Block->Hard)
      if (Entry.contains(u"no invented") || Entry.contains(u"nothing from the source") || Entry.contains(u"not copied"))
        IsRemoved = true;
    for (const QString& Entry : Block->Soft)
      if (Entry.startsWith(Prefix)) {
        const QString Problem = Entry.mid(Entry.indexOf(u": ") + 2);
        if (!Problems.contains(Problem)) Problems << Problem;
      }
  }
  // The plan's marker is kept if it is filled, partial or review. Any other, such as empty, no
  // longer fits a section that now has text and becomes filled.
  QString Marker = Item.Marker;
  if (Marker != QLatin1String(import_plan::MARKER_FILLED) && Marker != QLatin1String(import_plan::MARKER_PARTIAL) &&
      Marker != QLatin1String(import_plan::MARKER_REVIEW))
    Marker = QString::fromLatin1(import_plan::MARKER_FILLED);
  const QString Review = QString::fromLatin1(import_plan::MARKER_REVIEW);
  QStringList Reasons;
  if (!Problems.isEmpty()) {
    Marker = Review;
    Reasons << u"Automatic check still failing after rewriting: " + Problems.join(QStringLiteral("; "));
  } else if (AnySoft) {
    // Reached only without a named problem, which says more than this general reason.
    Marker = Review;
    Reasons << QStringLiteral("Structure or tone differs from the source");
  }
  if (IsRemoved) {
    Marker = Review;
    Reasons << QStringLiteral("Some sentences were removed because they contained facts we do not hold");
  }
  if (!Empty.empty()) {
    Marker = Review;
    // With three blocks of which one waits for the model, this reads "1 paragraph(s) could not be
    // written — Waiting for the AI model". The first empty block's reason speaks for all.
    Reasons << QString::number(Empty.size()) + u" paragraph(s) could not be written \u2014 " + Empty.front()->Reason;
  }
  // Lint can lower a filled section to partial, but must not replace a review marker set above.
  if (Marker == QLatin1String(import_plan::MARKER_FILLED) &&
      std::any_of(Section.Lint.begin(), Section.Lint.end(),
                  [](const auto& Issue) { return Issue.Handling == grantsmanship::FIX_MARK; }))
    Marker = QString::fromLatin1(import_plan::MARKER_PARTIAL);
  Section.Marker = Marker;
  // A section written now no longer waits for the model: the plan's reason saying so does not
  // carry over to what was written.
  const bool IsWaitingReason = Item.Reason.startsWith(WAITING_REASON_PREFIX);
  Section.Reason = !Reasons.isEmpty() ? Reasons.join(QStringLiteral("; ")) : IsWaitingReason ? QString() : Item.Reason;
  return Section;
}

}  // namespace qz::import_generation
