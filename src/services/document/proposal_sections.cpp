#include "services/document/proposal_sections.h"

#include "models/proposal.h"
#include "services/document/body_typography.h"
#include "services/document/contents_page.h"
#include "services/document/proposal_text_format.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <map>
#include <optional>
#include <vector>

namespace qz::proposal_sections {
namespace {

constexpr QChar ZERO_WIDTH(0x200B);
constexpr QChar OBJECT_CHARACTER(0xFFFC);

// At the very start: optional white space, then Arabic numbering ("3", "3.", "3.1.2") or a run of
// the letters i, v, x, l, c followed by "." (Roman numbering), then optional white space.
const QRegularExpression& LEADING_NUMBERING_PATTERN() {
  static const QRegularExpression Re = [] {
    const QString Ws = regex::WS.toString();
    return regex::make(QStringLiteral("^") + Ws + QStringLiteral("*(?:[0-9]+(?:\\.[0-9]+)*\\.?|[ivxlc]+\\.)") + Ws +
                           QStringLiteral("*"),
                       QRegularExpression::CaseInsensitiveOption);
  }();
  return Re;
}

const QRegularExpression& NON_KEY_CHARACTERS() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[^a-z0-9& ]+"));
  return Re;
}

QStringList list_of(std::initializer_list<const char*> Items) {
  QStringList List;
  for (const char* Item : Items) List.append(QString::fromLatin1(Item));
  return List;
}

bool is_blank_text(const QString& Text) { return text::strip(QString(Text).remove(ZERO_WIDTH)).isEmpty(); }

int document_end(const QTextDocument& Document) { return Document.characterCount() - 1; }

int last_position(const QTextDocument& Document) { return std::max(Document.characterCount() - 1, 0); }

// The position just before the block's paragraph separator.
int end_of_block(const QTextBlock& Block) { return Block.position() + std::max(Block.length() - 1, 0); }

bool intersects(const QSet<QString>& A, const QSet<QString>& B) { return !A.isEmpty() && A.intersects(B); }

// The headings' places by their key, in document order.
using HeadingPlaces = QHash<QString, std::vector<qsizetype>>;

HeadingPlaces heading_places(const QStringList& HeadingKeys) {
  HeadingPlaces Places;
  for (qsizetype I = 0; I < HeadingKeys.size(); ++I) Places[HeadingKeys[I]].push_back(I);
  return Places;
}

// Each heading has one key, so the row's headings are those under its keys, each counted once; the
// first of them in the document is its heading. Looked up by key, the rows of a document whose
// every heading is a section of its own take time in step with its headings.
SectionStatus make_row(const QString& Name, bool IsCustom, const std::vector<DocumentBlock>& Headings,
                       const HeadingPlaces& Places, const QHash<QString, QString>& OriginHints) {
  const QSet<QString> Keys = section_keys(Name);
  SectionStatus Row;
  Row.Name = Name;
  Row.IsCustom = IsCustom;
  std::optional<qsizetype> First;
  for (const QString& Key : Keys) {
    const auto Found = Places.constFind(Key);
    if (Found == Places.constEnd()) continue;
    Row.DuplicateCount += int(Found->size());
    if (!First || Found->front() < *First) First = Found->front();
  }
  if (First) Row.HeadingBlock = Headings[size_t(*First)];
  Row.IsPresent = Row.HeadingBlock.has_value();
  if (Row.IsPresent) Row.Origin = OriginHints.value(Name, QString::fromLatin1(ORIGIN_AUTO));
  return Row;
}

// A section's body runs from the paragraph after its heading to the next heading of any level.
void set_body_flag(const QTextDocument& Document, const std::vector<int>& HeadingStarts, SectionStatus& Row) {
  if (!Row.HeadingBlock) return;
  const int StartPosition = Row.HeadingBlock->StartPosition;
  const QTextBlock Block = Document.findBlock(StartPosition);
  if (!Block.isValid()) return;
  const int BodyStart = Block.position() + Block.length();
  const auto Next = std::upper_bound(HeadingStarts.begin(), HeadingStarts.end(), StartPosition);
  const int NextHeadingStart = Next != HeadingStarts.end() ? *Next : document_end(Document);
  Row.HasBodyContent = !written_text(text_between(Document, BodyStart, NextHeadingStart)).isEmpty();
}

std::optional<int> panel_position(const SectionStatus& Section) {
  std::optional<int> Position;
  const auto Consider = [&Position](const SectionStatus& Row) {
    if (!Row.IsPresent || !Row.HeadingBlock) return;
    if (!Position || Row.HeadingBlock->StartPosition < *Position) Position = Row.HeadingBlock->StartPosition;
  };
  Consider(Section);
  for (const SectionStatus& Sub : Section.SubSections) Consider(Sub);
  return Position;
}

// The end of the block above the block that holds BlockStartPosition; 0 when there is none.
// Inserting there, not at the start of an existing heading, keeps Qt from merging the new
// heading's block format into that heading.
int position_before_block(const QTextDocument& Document, int BlockStartPosition) {
  const QTextBlock Block = Document.findBlock(BlockStartPosition);
  if (!Block.isValid() || !Block.previous().isValid()) return 0;
  return end_of_block(Block.previous());
}

QStringList flat_order(const std::vector<SectionStatus>& Sections) {
  QStringList Order;
  for (const SectionStatus& Row : Sections) {
    if (Row.IsCustom) continue;
    Order.append(Row.Name);
    for (const SectionStatus& Sub : Row.SubSections) Order.append(Sub.Name);
  }
  return Order;
}

const QSet<QString>& STOPWORDS() {
  static const QSet<QString> Words = [] {
    QSet<QString> Set;
    for (const char* Word : {"a",   "an", "and", "are", "as",     "at",   "be",  "by",   "for", "in",   "is",  "must",
                             "not", "of", "on",  "or",  "should", "that", "the", "this", "to",  "will", "with"}) {
      Set.insert(QString::fromLatin1(Word));
    }
    return Set;
  }();
  return Words;
}

const QRegularExpression& ASCII_WORD() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[a-zA-Z]+"));
  return Re;
}

}  // namespace

// ---- Section identity ------------------------------------------------------------------------

const std::vector<std::pair<QString, QStringList>>& SECTION_ALIASES() {
  static const std::vector<std::pair<QString, QStringList>> Aliases{
      {QStringLiteral("cover letter"), list_of({"covering letter", "letter of transmittal", "transmittal letter"})},
      {QStringLiteral("executive summary"), list_of({"summary", "abstract", "executive abstract"})},
      {QStringLiteral("project overview"),
       list_of({"overview", "project description", "project summary", "about the project"})},
      {QStringLiteral("problem statement"),
       list_of({"statement of the problem", "need statement", "problem analysis", "needs assessment",
                "problem statement & need", "the problem", "problem", "need", "problem & context",
                "context & problem analysis", "need & evidence", "problem & root causes", "problem & evidence"})},
      {QStringLiteral("objectives"),
       list_of({"objective", "goals and objectives", "aims and objectives", "goal & objectives", "objectives & results",
                "objectives & expected results"})},
      {QStringLiteral("general objective"), list_of({"overall objective", "goal", "development objective"})},
      {QStringLiteral("specific objectives"), list_of({"specific objective", "immediate objectives"})},
      {QStringLiteral("beneficiaries"),
       list_of({"target beneficiaries", "target group", "target groups", "who we serve", "who benefits"})},
      {QStringLiteral("methodology"), list_of({"approach and methodology", "approach", "implementation strategy",
                                               "project methodology", "approach & activities", "activities",
                                               "interventions", "proposed interventions", "proposed approach"})},
      {QStringLiteral("timeline"),
       list_of({"work plan", "workplan", "implementation timeline", "implementation plan", "schedule",
                "activity schedule", "implementation schedule", "activities & timeline"})},
      {QStringLiteral("budget"),
       list_of({"budget and financing", "budget narrative", "financial plan", "cost estimate", "project budget",
                "budget & budget narrative", "budget summary", "budget justification", "budget & justification"})},
      {QStringLiteral("risk analysis"),
       list_of({"risks", "risk assessment", "risks and mitigation", "risk management", "risk matrix"})},
      {QStringLiteral("m&e"),
       list_of({"m e", "m & e", "m and e", "monitoring and evaluation", "monitoring & evaluation",
                "monitoring evaluation", "monitoring evaluation and learning", "mel", "m&e plan",
                "monitoring & evaluation plan", "monitoring plan", "m&e plan & indicators", "indicators",
                "results & indicators"})},
      {QStringLiteral("sustainability"),
       list_of({"sustainability plan", "exit strategy", "sustainability and exit strategy"})},
      {QStringLiteral("annexures"),
       list_of({"annexure", "annexes", "annex", "appendix", "appendices", "attachments", "supporting documents"})},
  };
  return Aliases;
}

QString normalize_heading_text(const QString& Text) {
  QString Key = text::strip(Text);
  const QRegularExpressionMatch Numbering = LEADING_NUMBERING_PATTERN().match(Key);
  if (Numbering.hasMatch()) Key.remove(0, Numbering.capturedLength());
  Key = regex::replace(NON_KEY_CHARACTERS(), Key.toLower(), QStringLiteral(" "));
  return text::collapse(Key);
}

namespace {

// The key sets of the aliased sections, by their key: the alias phrases normalised once for the
// whole run, not again for every name asked about. Made on first use, safely from any thread,
// and never changed after.
const QHash<QString, QSet<QString>>& ALIAS_KEYS() {
  static const QHash<QString, QSet<QString>> Keys = [] {
    QHash<QString, QSet<QString>> Out;
    for (const auto& [Primary, Phrases] : SECTION_ALIASES()) {
      // The first entry of a key wins, as a search of the table in its order would.
      if (Out.contains(Primary)) continue;
      QSet<QString> Set{Primary};
      for (const QString& Phrase : Phrases) {
        const QString Key = normalize_heading_text(Phrase);
        if (!Key.isEmpty()) Set.insert(Key);
      }
      Out.insert(Primary, std::move(Set));
    }
    return Out;
  }();
  return Keys;
}

}  // namespace

QSet<QString> section_keys(const QString& SectionName) {
  const QString Primary = normalize_heading_text(SectionName);
  if (Primary.isEmpty()) return {};
  const auto& Aliases = ALIAS_KEYS();
  const auto Entry = Aliases.constFind(Primary);
  return Entry != Aliases.constEnd() ? *Entry : QSet<QString>{Primary};
}

bool is_same_section(const QString& NameA, const QString& NameB) {
  return intersects(section_keys(NameA), section_keys(NameB));
}

// ---- Checklist rows ----------------------------------------------------------------------------

std::vector<SectionStatus> detect_sections(const QTextDocument& Document, const QStringList& CustomSectionNames,
                                           const QHash<QString, QString>& OriginHints) {
  const std::vector<DocumentBlock> Headings = proposal_document::extract_headings(Document);
  QStringList HeadingKeys;
  std::vector<int> HeadingStarts;
  for (const DocumentBlock& Heading : Headings) {
    HeadingKeys.append(normalize_heading_text(Heading.Text));
    HeadingStarts.push_back(Heading.StartPosition);
  }
  std::sort(HeadingStarts.begin(), HeadingStarts.end());
  const HeadingPlaces Places = heading_places(HeadingKeys);

  std::vector<SectionStatus> Rows;
  for (const SectionDefinition& Definition : proposal::STANDARD_SECTIONS()) {
    SectionStatus Row = make_row(Definition.Name, false, Headings, Places, OriginHints);
    for (const QString& SubName : Definition.SubSections) {
      Row.SubSections.push_back(make_row(SubName, false, Headings, Places, OriginHints));
    }
    Rows.push_back(std::move(Row));
  }
  for (const QString& Name : CustomSectionNames)
    Rows.push_back(make_row(Name, true, Headings, Places, OriginHints));

  for (SectionStatus& Row : Rows) {
    set_body_flag(Document, HeadingStarts, Row);
    for (SectionStatus& Sub : Row.SubSections) set_body_flag(Document, HeadingStarts, Sub);
  }
  return Rows;
}

std::vector<SectionStatus> flatten_sections(const std::vector<SectionStatus>& Sections) {
  std::vector<SectionStatus> Flat;
  for (const SectionStatus& Row : Sections) {
    Flat.push_back(Row);
    Flat.insert(Flat.end(), Row.SubSections.begin(), Row.SubSections.end());
  }
  return Flat;
}

std::optional<SectionStatus> find_status(const std::vector<SectionStatus>& Sections, const QString& SectionName) {
  for (const SectionStatus& Row : flatten_sections(Sections)) {
    if (Row.Name == SectionName) return Row;
  }
  return std::nullopt;
}

std::optional<SectionStatus> find_status_by_key(const std::vector<SectionStatus>& Sections,
                                                const QString& SectionName) {
  const QSet<QString> Keys = section_keys(SectionName);
  if (Keys.isEmpty()) return std::nullopt;
  for (const SectionStatus& Row : flatten_sections(Sections)) {
    if (intersects(section_keys(Row.Name), Keys)) return Row;
  }
  return std::nullopt;
}

QString text_between(const QTextDocument& Document, int StartPosition, int EndPosition) {
  if (EndPosition <= StartPosition) return {};
  const int Last = last_position(Document);
  // A start past the end is clamped too: an out-of-range position would leave the cursor at 0
  // and select the whole document.
  const int From = std::clamp(StartPosition, 0, Last);
  const int To = std::min(EndPosition, Last);
  if (To <= From) return {};
  QTextCursor Cursor(Document.firstBlock());
  Cursor.setPosition(From);
  Cursor.setPosition(To, QTextCursor::KeepAnchor);
  return text::strip(Cursor.selectedText());
}

QString written_text(const QString& Text) {
  const QString& GuidePrefix = proposal_text_format::TEMPLATE_GUIDE_PREFIX();
  const QStringList Lines =
      QString(Text).remove(OBJECT_CHARACTER).replace(QChar::ParagraphSeparator, QLatin1Char('\n')).split(u'\n');
  QStringList Kept;
  for (const QString& Line : Lines) {
    const QString Stripped = text::strip(Line);
    if (!Stripped.isEmpty() && !Stripped.startsWith(GuidePrefix)) Kept.append(Line);
  }
  return text::strip(Kept.join(u'\n'));
}

// ---- Panel order and the document's own sections ------------------------------------------------

std::vector<SectionStatus> order_for_panel(const std::vector<SectionStatus>& Sections) {
  std::vector<std::pair<int, const SectionStatus*>> Present;
  std::vector<const SectionStatus*> Absent;
  for (const SectionStatus& Row : Sections) {
    if (const auto Position = panel_position(Row)) {
      Present.emplace_back(*Position, &Row);
    } else {
      Absent.push_back(&Row);
    }
  }
  std::stable_sort(Present.begin(), Present.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<SectionStatus> Ordered;
  Ordered.reserve(Sections.size());
  for (const auto& [Position, Row] : Present) Ordered.push_back(*Row);
  for (const SectionStatus* Row : Absent) Ordered.push_back(*Row);
  return Ordered;
}

QStringList document_custom_names(const QTextDocument& Document, const QStringList& Existing) {
  const int Start = body_typography::body_start_position(Document);
  std::vector<DocumentBlock> Body;
  for (DocumentBlock& Heading : proposal_document::extract_headings(Document)) {
    if (Heading.StartPosition < Start || is_blank_text(Heading.Text)) continue;
    if (contents_page::is_contents_heading_text(Heading.Text)) continue;
    Body.push_back(std::move(Heading));
  }
  if (Body.empty()) return {};
  const int TopLevel = std::min_element(Body.begin(), Body.end(), [](const DocumentBlock& A, const DocumentBlock& B) {
                         return A.HeadingLevel < B.HeadingLevel;
                       })->HeadingLevel;

  // The keys of the standard names, the sub-section names, the existing names and the names
  // taken so far: a name is one of them (is_same_section) when one of its keys is among these.
  QSet<QString> KnownKeys;
  for (const SectionDefinition& Definition : proposal::STANDARD_SECTIONS()) {
    KnownKeys.unite(section_keys(Definition.Name));
    for (const QString& SubName : Definition.SubSections) KnownKeys.unite(section_keys(SubName));
  }
  for (const QString& Name : Existing) KnownKeys.unite(section_keys(Name));

  QStringList Names;
  for (const DocumentBlock& Heading : Body) {
    if (Heading.HeadingLevel != TopLevel) continue;
    const QString Name = text::collapse(QString(Heading.Text).replace(ZERO_WIDTH, QLatin1Char(' ')));
    const QSet<QString> Keys = section_keys(Name);
    if (Keys.isEmpty()) continue;
    if (Keys.intersects(KnownKeys)) continue;
    Names.append(Name);
    KnownKeys.unite(Keys);
  }
  return Names;
}

// ---- Insertion points and section ranges --------------------------------------------------------

int find_insertion_position(const QTextDocument& Document, const QString& SectionName,
                            const std::vector<SectionStatus>& Sections) {
  const QStringList Order = flat_order(Sections);
  const qsizetype SectionIndex = Order.indexOf(SectionName);
  if (SectionIndex < 0) return document_end(Document);
  std::map<QString, SectionStatus> NameToStatus;
  for (SectionStatus& Row : flatten_sections(Sections)) NameToStatus.insert_or_assign(Row.Name, std::move(Row));
  for (qsizetype I = SectionIndex + 1; I < Order.size(); ++I) {
    const auto Found = NameToStatus.find(Order[I]);
    if (Found == NameToStatus.end() || !Found->second.IsPresent || !Found->second.HeadingBlock) continue;
    return position_before_block(Document, Found->second.HeadingBlock->StartPosition);
  }
  return document_end(Document);
}

int insertion_position_at_cursor(const QTextDocument& Document, int CursorPosition, const QString& SectionName,
                                 const std::vector<SectionStatus>& Sections) {
  const int LastPosition = last_position(Document);
  const int Position = std::clamp(CursorPosition, 0, LastPosition);
  const int BodyStart = body_typography::body_start_position(Document);
  if (Position < BodyStart) return find_insertion_position(Document, SectionName, Sections);
  const QTextBlock Block = Document.findBlock(Position);
  if (!Block.isValid()) return LastPosition;
  if (const QTextTable* Table = QTextCursor(Block).currentTable()) {
    return std::min(Table->lastPosition() + 1, LastPosition);
  }
  if (const QTextList* List = Block.textList(); List != nullptr && List->count() > 0) {
    return std::min(end_of_block(List->item(List->count() - 1)), LastPosition);
  }
  if (Block.blockFormat().headingLevel() != 0) {
    const int Before = position_before_block(Document, Block.position());
    return Before >= BodyStart ? Before : find_insertion_position(Document, SectionName, Sections);
  }
  if (is_blank_text(Block.text())) return Block.position();
  return end_of_block(Block);
}

std::optional<std::pair<int, int>> section_range(const QTextDocument& Document, const SectionStatus& Target,
                                                 const std::vector<SectionStatus>& AllSections) {
  if (!Target.IsPresent || !Target.HeadingBlock) return std::nullopt;
  std::vector<int> Starts;
  for (const SectionStatus& Row : flatten_sections(AllSections)) {
    if (Row.IsPresent && Row.HeadingBlock) Starts.push_back(Row.HeadingBlock->StartPosition);
  }
  std::sort(Starts.begin(), Starts.end());
  const int StartPosition = Target.HeadingBlock->StartPosition;
  const auto Next = std::upper_bound(Starts.begin(), Starts.end(), StartPosition);
  return std::pair{StartPosition, Next != Starts.end() ? *Next : document_end(Document)};
}

bool section_has_body_content(const QTextDocument& Document, const SectionStatus& Target,
                              const std::vector<SectionStatus>& AllSections) {
  const auto Range = section_range(Document, Target, AllSections);
  if (!Range) return false;
  const QTextBlock Heading = Document.findBlock(Range->first);
  const int BodyStart = Heading.position() + Heading.length();
  return !text_between(Document, BodyStart, Range->second).isEmpty();
}

// ---- Requirement compliance --------------------------------------------------------------------

QStringList significant_words(const QString& Text) {
  QStringList Words;
  QRegularExpressionMatchIterator It = ASCII_WORD().globalMatch(Text.toLower());
  while (It.hasNext()) {
    const QString Word = It.next().captured(0);
    if (Word.size() > 2 && !STOPWORDS().contains(Word)) Words.append(Word);
  }
  return Words;
}

namespace {

// A keyword automaton over Words (lower-case ASCII letters only): one pass over a text says which
// of them occur in it, rather than one scan of the whole text per word. A character that is no
// ASCII letter belongs to no word and sends the search back to its start; an upper-case ASCII
// letter counts as its lower-case one.
//
// The text is read as UTF-8 and as the full Unicode lowering would leave it. Only two characters
// outside ASCII lower to an ASCII letter: U+0130 to "i" and a combining dot above, U+212A (the
// Kelvin sign) to "k". Every other one lowers to characters outside ASCII, which belong to no
// word, so the bytes are searched as they stand, without lowering a copy of them.
//
// The tables are made once per word list and shared by every text searched for it (WordFinder).
class WordAutomaton {
 public:
  static constexpr int LETTERS = 26;
  static constexpr int OTHER = LETTERS;        // any character that is no letter
  static constexpr int SPECIAL = LETTERS + 1;  // the first byte of U+0130 or of U+212A
  static constexpr std::uint32_t COLUMNS = 32;
  static constexpr std::uint32_t ENDS_WORD = 1;
  static constexpr std::uint32_t MAY_LOWER_TO_LETTER = 2;
  static constexpr std::uint32_t FLAGS = ENDS_WORD | MAY_LOWER_TO_LETTER;

  explicit WordAutomaton(const std::vector<QByteArray>& Words) : word_count_(Words.size()) {
    std::vector<std::vector<int>> Child(1, std::vector<int>(LETTERS, 0));
    ends_.emplace_back();
    for (std::size_t W = 0; W < Words.size(); ++W) {
      int At = 0;
      for (const char Byte : Words[W]) {
        const int Letter = Byte - 'a';
        if (Child[At][Letter] == 0) {
          Child[At][Letter] = static_cast<int>(ends_.size());
          Child.emplace_back(LETTERS, 0);
          ends_.emplace_back();
        }
        At = Child[At][Letter];
      }
      ends_[At].push_back(W);
    }
    // Breadth first: each state's fallback is the longest proper suffix that is also a prefix, and
    // its missing moves are those of its fallback, so the search never steps back in the text.
    std::vector<int> Fail(ends_.size(), 0);
    std::vector<int> Queue;
    for (int Letter = 0; Letter < LETTERS; ++Letter) {
      if (const int First = Child[0][Letter]; First != 0) Queue.push_back(First);
    }
    for (std::size_t Head = 0; Head < Queue.size(); ++Head) {
      const int At = Queue[Head];
      ends_[At].insert(ends_[At].end(), ends_[Fail[At]].begin(), ends_[Fail[At]].end());
      for (int Letter = 0; Letter < LETTERS; ++Letter) {
        int& Move = Child[At][Letter];
        if (Move == 0) {
          Move = Child[Fail[At]][Letter];
        } else {
          Fail[Move] = Child[Fail[At]][Letter];
          Queue.push_back(Move);
        }
      }
    }
    // A move holds the row of the state it leads to, with the flags the search stops for in its
    // low bits: the state ends a word, or the byte may begin one of the two characters above.
    // Every other move leads back to the start.
    next_.assign(ends_.size() * COLUMNS, 0);
    moves_into_.resize(ends_.size());
    for (std::size_t At = 0; At < ends_.size(); ++At) {
      for (int Letter = 0; Letter < LETTERS; ++Letter) {
        const auto To = static_cast<std::uint32_t>(Child[At][Letter]);
        const auto Index = static_cast<std::uint32_t>(At * COLUMNS + Letter);
        next_[Index] = To * COLUMNS | (ends_[To].empty() ? 0 : ENDS_WORD);
        if (!ends_[To].empty()) moves_into_[To].push_back(Index);
      }
      next_[At * COLUMNS + SPECIAL] = MAY_LOWER_TO_LETTER;
    }
    states_ending_.resize(word_count_);
    for (std::size_t At = 0; At < ends_.size(); ++At) {
      for (const std::size_t W : ends_[At]) states_ending_[W].push_back(static_cast<std::uint32_t>(At));
    }
    for (unsigned Byte = 0; Byte < 0x100; ++Byte) {
      class_of_[Byte] = static_cast<std::uint8_t>(Byte - 'a' < unsigned(LETTERS)   ? Byte - 'a'
                                                : Byte - 'A' < unsigned(LETTERS) ? Byte - 'A'
                                                : Byte == 0xC4 || Byte == 0xE2   ? SPECIAL
                                                                                 : OTHER);
    }
  }

  std::size_t word_count_;
  std::vector<std::uint32_t> next_;
  std::array<std::uint8_t, 0x100> class_of_{};
  // Per state: the words it ends (its own and its fallbacks'), and where in Next the moves into it are.
  std::vector<std::vector<std::size_t>> ends_;
  std::vector<std::vector<std::uint32_t>> moves_into_;
  // Per word: the states that end it.
  std::vector<std::vector<std::uint32_t>> states_ending_;
};

// One text's search over a shared automaton. Once every word a state ends is found, the moves into
// it stop being stops: a word the text repeats costs no more than any other letters.
class WordFinder {
  using A = WordAutomaton;

 public:
  explicit WordFinder(const WordAutomaton& Of)
      : automaton_(Of), moves_(Of.next_), found_(Of.word_count_, false), missing_(Of.word_count_) {
    pending_.reserve(Of.ends_.size());
    for (const auto& Words : Of.ends_) pending_.push_back(static_cast<std::uint32_t>(Words.size()));
  }

  // Searches Text on from where the last call left off: a character must not be split between
  // two calls.
  void feed(QByteArrayView Text) {
    const auto* At = reinterpret_cast<const unsigned char*>(Text.data());
    const auto* const End = At + Text.size();
    const std::uint32_t* const Table = moves_.data();
    const std::uint8_t* const Classes = automaton_.class_of_.data();
    std::uint32_t Row = row_;
    for (; At < End && missing_ != 0; ++At) {
      // The common case alone in the loop: a move that neither ends a word nor needs a look ahead.
      std::uint32_t Move = Table[Row + Classes[*At]];
      while ((Move & A::FLAGS) == 0 && ++At < End) {
        Row = Move;
        Move = Table[Row + Classes[*At]];
      }
      if (At == End) {
        Row = Move;
        break;
      }
      if ((Move & A::MAY_LOWER_TO_LETTER) == 0) {
        Row = Move & ~A::FLAGS;
        mark(Row / A::COLUMNS);
      } else if (At[0] == 0xC4 && End - At >= 2 && At[1] == 0xB0) {  // U+0130: "i", then a mark
        step(Row, 'i' - 'a');
        Row = 0;
        At += 1;
      } else if (At[0] == 0xE2 && End - At >= 3 && At[1] == 0x84 && At[2] == 0xAA) {  // U+212A: "k"
        Row = step(Row, 'k' - 'a');
        At += 2;
      } else {
        Row = 0;
      }
    }
    row_ = Row;
  }
  // A character that belongs to no word.
  void feed_break() { row_ = 0; }
  bool found_all() const { return missing_ == 0; }
  const std::vector<bool>& found() const { return found_; }

 private:
  std::uint32_t step(std::uint32_t Row, int Letter) {
    const std::uint32_t Move = moves_[Row + static_cast<std::uint32_t>(Letter)];
    if ((Move & A::ENDS_WORD) != 0) mark(Move / A::COLUMNS);
    return Move & ~A::FLAGS;
  }

  void mark(std::uint32_t State) {
    for (const std::size_t W : automaton_.ends_[State]) {
      if (found_[W]) continue;
      found_[W] = true;
      --missing_;
      for (const std::uint32_t Ending : automaton_.states_ending_[W]) {
        if (--pending_[Ending] != 0) continue;
        for (const std::uint32_t Index : automaton_.moves_into_[Ending]) moves_[Index] &= ~A::ENDS_WORD;
      }
    }
  }

  const WordAutomaton& automaton_;
  std::vector<std::uint32_t> moves_;    // the automaton's, less the stops no longer needed
  std::vector<std::uint32_t> pending_;  // per state: the words it ends that are not found yet
  std::vector<bool> found_;
  std::size_t missing_;
  std::uint32_t row_ = 0;
};

}  // namespace

struct RequirementSearch::Words {
  std::vector<QStringList> ByItem;
  std::map<QString, std::size_t> Index;
  std::vector<QByteArray> Distinct;
  std::optional<WordAutomaton> Automaton;
};

RequirementSearch::RequirementSearch(const std::vector<nlohmann::ordered_json>& Checklist)
    : words_(std::make_shared<Words>()) {
  // Every item's words, then each distinct word looked for once, all in one pass over the text.
  words_->ByItem.reserve(Checklist.size());
  for (const nlohmann::ordered_json& Item : Checklist) {
    QString Requirement;
    if (const auto Text = Item.find("Text"); Text != Item.end() && Text->is_string()) {
      Requirement = QString::fromStdString(Text->get<std::string>());
    }
    words_->ByItem.push_back(significant_words(Requirement));
    for (const QString& Word : words_->ByItem.back()) {
      if (words_->Index.try_emplace(Word, words_->Distinct.size()).second) words_->Distinct.push_back(Word.toLatin1());
    }
  }
  words_->Automaton.emplace(words_->Distinct);
}

struct RequirementSearch::Pass::Finder : WordFinder {
  using WordFinder::WordFinder;
};

RequirementSearch::Pass::Pass(const RequirementSearch& Search)
    : words_(Search.words_), finder_(std::make_unique<Finder>(*Search.words_->Automaton)) {}
RequirementSearch::Pass::~Pass() = default;

void RequirementSearch::Pass::feed(QByteArrayView Utf8Text) { finder_->feed(Utf8Text); }
void RequirementSearch::Pass::feed_break() { finder_->feed_break(); }
bool RequirementSearch::Pass::found_every_word() const { return finder_->found_all(); }

std::vector<bool> RequirementSearch::Pass::met() const {
  const std::vector<bool>& Present = finder_->found();
  std::vector<bool> Met;
  Met.reserve(words_->ByItem.size());
  for (const QStringList& Words : words_->ByItem) {
    bool IsMet = false;
    if (!Words.isEmpty()) {
      const auto Matched = std::count_if(Words.begin(), Words.end(),
                                         [&](const QString& Word) { return Present[words_->Index.at(Word)]; });
      IsMet = double(Matched) / double(Words.size()) >= 0.6;
    }
    Met.push_back(IsMet);
  }
  return Met;
}

std::vector<nlohmann::ordered_json> compute_requirement_compliance(
    const QString& DocumentPlainText, const std::vector<nlohmann::ordered_json>& Checklist) {
  RequirementSearch::Pass Pass{RequirementSearch(Checklist)};
  Pass.feed(DocumentPlainText.toUtf8());
  const std::vector<bool> Met = Pass.met();
  std::vector<nlohmann::ordered_json> Result;
  Result.reserve(Checklist.size());
  for (std::size_t I = 0; I < Checklist.size(); ++I) {
    nlohmann::ordered_json Copy = Checklist[I];
    Copy["IsMet"] = bool(Met[I]);
    Result.push_back(std::move(Copy));
  }
  return Result;
}

}  // namespace qz::proposal_sections
