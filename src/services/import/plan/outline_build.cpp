// The outline builder: block descriptions, the cover and the heading tree, and the pass that
// masks the prose, builds its patterns and collects the other organisation's names and topics.
#include <QRegularExpression>

#include <algorithm>

#include "services/import/plan/outline.h"
#include "services/import/readers/proposal_import.h"
#include "services/document/contents_page.h"
#include "services/document/proposal_sections.h"
#include "utils/html.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_outline {

namespace {

using proposal_import::Block;

using text::word_count;

bool is_list_kind(const QString& Kind) { return Kind == QLatin1String("bullet") || Kind == QLatin1String("number"); }

// Gates masking, patterns and topic counting. Tables, images, headings and the "cover-heading"
// slots of the cover fail it, so they get neither a masked text nor a pattern.
bool is_prose_kind(const QString& Kind) { return Kind == QLatin1String("paragraph") || is_list_kind(Kind); }

bool is_word_file(const QString& Kind) { return Kind == QLatin1String("docx") || Kind == QLatin1String("doc"); }

int page_of(const Block& B) { return B.SourcePage; }

// Words that masking takes for a name or a place although they name nothing: number words,
// quantifiers and the organisation suffix words on their own. Kept out of the foreign names,
// which would otherwise make every later sentence with "five" or "department" look foreign.
bool is_common_word(const QString& Entry) {
  // Built once, on the first call, and only read afterwards. Entries must be lower case, because
  // the lookup lowers its argument first.
  static const QSet<QString> Words = [] {
    QSet<QString> Set;
    for (const char* W : {"one",      "two",       "three",    "four",     "five",    "six",     "seven",
                          "eight",    "nine",      "ten",      "eleven",   "twelve",  "thirteen", "fourteen",
                          "fifteen",  "sixteen",   "seventeen", "eighteen", "nineteen", "twenty", "thirty",
                          "forty",    "fifty",     "sixty",    "seventy",  "eighty",  "ninety",  "hundred",
                          "thousand", "lakh",      "crore",    "all",      "both",    "each",    "every",
                          "few",      "many",      "most",     "other",    "several", "some"})
      Set.insert(QString::fromLatin1(W));
    for (const QString& Suffix : ORG_SUFFIXES()) Set.insert(Suffix.toLower());
    return Set;
  }();
  // Only a lone word is rejected: "Trust" or "five" is common, while "Five Rivers Trust" has three
  // words and stays a name.
  return text::split(Entry).size() == 1 && Words.contains(Entry.toLower());
}

}  // namespace

namespace detail {

// Each tag becomes a space, so that words on either side of it do not fuse, and the final split
// and join collapses the surplus. Entities are decoded only after the tags are gone; the other way
// round, an escaped "<" could be taken for the start of a tag. "a<br>b &lt;5" gives "a b <5".
QString cell_text(const QString& Html) {
  static const QRegularExpression Tag = regex::make(QStringLiteral("<[^>]+>"));
  return text::split(html::unescape(regex::replace(Tag, Html, QStringLiteral(" ")))).join(u' ');
}

// Copies the block's format and measures its text by kind. Text and Html hold the source's wording
// here, because the later masking and name collection read them; they are blanked by
// drop_source_text. A list block comes out as a single item, which merge_list_items then joins to
// its neighbours.
BodyItem describe_block(const Block& B, int Index) {
  BodyItem Item;
  Item.Kind = B.Kind;
  Item.BlockIndex = Index;
  Item.Style = B.Style;
  Item.Align = B.Align;
  Item.LineHeight = B.LineHeight;
  Item.SpaceBeforePt = B.SpaceBeforePt;
  Item.SpaceAfterPt = B.SpaceAfterPt;
  Item.Page = page_of(B);
  Item.IsItalic = B.IsItalic;
  Item.IsFormField = B.IsFormField;
  Item.Text = B.PlainText;
  Item.Html = B.Html;
  if (B.Kind == QLatin1String("table")) {
    std::vector<QStringList> Cells;
    int Words = 0;
    for (const QStringList& Row : B.Rows) {
      QStringList Line;
      for (const QString& Cell : Row) {
        Line << cell_text(Cell);
        // Words are counted on the full cell text, before the figures are stripped, so the count
        // reflects the source table rather than the shell.
        Words += word_count(Line.last());
      }
      Cells.push_back(Line);
    }
    // A form-like grid has at least two rows, some text in the first and nothing in the others.
    // The test uses the unstripped cells: a row holding only "500" would look empty after
    // strip_numbers, but still counts as filled here. Rows {"Item", "Cost"}, {"", ""} qualify; a
    // single row never does.
    bool IsEmptyGrid = Cells.size() >= 2;
    if (IsEmptyGrid)
      IsEmptyGrid = std::any_of(Cells[0].begin(), Cells[0].end(), [](const QString& C) { return !C.isEmpty(); });
    for (size_t R = 1; IsEmptyGrid && R < Cells.size(); ++R)
      for (const QString& C : Cells[R])
        if (!C.isEmpty()) IsEmptyGrid = false;
    TableShell Shell;
    QStringList Lines;
    for (const QStringList& Row : Cells) {
      QStringList Stripped;
      // The stripped copy goes into the shell that is kept, while the unstripped rows are joined
      // into Text so that names in cells can still be collected.
      for (const QString& C : Row) Stripped << strip_numbers(C);
      Shell.Rows.push_back(Stripped);
      Lines << Row.join(QStringLiteral(" | "));
    }
    // An empty grid's first row is its labels, so it counts as a header even when the reader did
    // not mark it.
    Shell.HasHeaderRow = B.HasHeaderRow || IsEmptyGrid;
    Shell.ColumnWidths = B.ColumnWidths;
    Shell.ColumnAligns = B.ColumnAligns;
    Shell.CellSpans = B.CellSpans;
    Shell.IsEmptyGrid = IsEmptyGrid;
    Item.Shell = Shell;
    Item.Text = Lines.join(u'\n');
    Item.Words = Words;
  } else if (B.Kind == QLatin1String("image")) {
    Item.ImageBox = {B.ImageWidthPx, B.ImageHeightPx};
    // Recorded sizes win. Without them, a block of several images falls back to each image's width
    // with height 0; a single image is described by ImageBox alone.
    for (const auto& [W, H, Drop] : B.ImageSizes) Item.ImageBoxes.push_back({W, H, Drop});
    if (B.ImageSizes.empty() && B.Images.size() > 1)
      for (const auto& [Source, Width] : B.Images) Item.ImageBoxes.push_back({Width, 0});
  } else {
    Item.Words = word_count(B.PlainText);
    Item.Sentences = int(split_sentences(B.PlainText).size());
  }
  return Item;
}

// Joins runs of neighbouring list blocks of the same kind into one slot and passes everything else
// through in order. The slot keeps the first item's BlockIndex, style, page and Text. A bullet
// after a number, or any other block in between, starts a new slot, so callers must pass the items
// in document order.
std::vector<BodyItem> merge_list_items(std::vector<BodyItem> Items) {
  std::vector<BodyItem> Result;
  for (BodyItem& Item : Items) {
    if (is_list_kind(Item.Kind)) {
      if (!Result.empty() && Result.back().Kind == Item.Kind && Result.back().ListItems) {
        BodyItem& List = Result.back();
        *List.ListItems << Item.Text.value_or(QString());
        if (!List.ListHtml) List.ListHtml = QStringList{List.Html.value_or(QString())};
        *List.ListHtml << Item.Html.value_or(QString());
        List.Items += 1;
        continue;
      }
      // The first block of a run turns into a list of one. Having ListItems set is what lets the
      // next block of the same kind join it.
      Item.ListItems = QStringList{Item.Text.value_or(QString())};
      Item.ListHtml = QStringList{Item.Html.value_or(QString())};
      Item.Items = 1;
    }
    Result.push_back(std::move(Item));
  }
  for (BodyItem& Slot : Result) {
    if (!Slot.ListItems) continue;
    int Words = 0;
    for (const QString& Entry : *Slot.ListItems) Words += word_count(Entry);
    Slot.Words = Words;
    // The list holds at least the item that opened it, so the division is never by zero. Ten words
    // in three items give 3.
    Slot.WordsPerItem = int(numbers::round_to_int(double(Words) / double(Slot.ListItems->size())));
  }
  return Result;
}

// Page one is a cover when it has an image or at most 60 words of paragraph text. Words in
// headings, lists and tables are not counted. It is not a cover when no block lies on page one or
// when all of them do, since a one-page document would otherwise be swallowed whole.
bool is_cover_page(const std::vector<Block>& Blocks) {
  int OnPageOne = 0;
  int Words = 0;
  bool HasImage = false;
  for (const Block& B : Blocks) {
    if (page_of(B) != 1) continue;
    ++OnPageOne;
    if (B.Kind == QLatin1String("paragraph")) Words += word_count(B.PlainText);
    if (B.Kind == QLatin1String("image")) HasImage = true;
  }
  if (OnPageOne == 0 || OnPageOne == int(Blocks.size())) return false;
  return HasImage || Words <= 60;
}

// Accepts "Introduction ..... 4" and an entry followed by a tab and "iv". "Budget 2" fails,
// because a single space is neither a tab nor a leader of two or more characters.
bool is_contents_row(const Block& B) {
  // An entry, then its page number after a tab or a leader of dots or blanks: what a word
  // processor writes for every row of its table of contents.
  static const QRegularExpression Row = regex::make(
      regex::NOT_WS + QStringLiteral(".*?(?:\t|[ .\u00B7\u2026_]{2,})[ .\u00B7\u2026_\t]*(?:\\d{1,4}|[ivxlc]{1,7})") + regex::WS +
          QStringLiteral("*$"),
      QRegularExpression::CaseInsensitiveOption);
  return is_prose_kind(B.Kind) && Row.match(B.PlainText).hasMatch();
}

// Only the title must lie before End; the look-ahead for its rows may run past it. End must not
// exceed the number of blocks.
int contents_title(const std::vector<Block>& Blocks, int End) {
  for (int I = 0; I < End; ++I) {
    const Block& B = Blocks[size_t(I)];
    if ((B.Kind != QLatin1String("heading") && B.Kind != QLatin1String("paragraph")) ||
        !contents_page::is_contents_heading_text(B.PlainText))
      continue;
    if (B.Kind == QLatin1String("heading")) return I;
    // A line merely named like a Contents page opens one only when its rows follow it.
    for (int Next = I + 1; Next < int(Blocks.size()); ++Next) {
      // Blocks with blank text are skipped, so the first block with text after the line decides
      // alone: a contents row confirms the title, anything else sends the search on to the next
      // candidate.
      if (text::strip(Blocks[size_t(Next)].PlainText).isEmpty()) continue;
      if (is_contents_row(Blocks[size_t(Next)])) return I;
      break;
    }
  }
  return -1;
}

// Compares the block's page with that of the block before it, for Word files only. The first block
// has no predecessor and gives false, as does an index out of range.
bool opens_word_page(const std::vector<Block>& Blocks, int Index, const ImportedProposal& Imported) {
  if (!is_word_file(Imported.FileKind)) return false;
  if (Index <= 0 || Index >= int(Blocks.size())) return false;
  return page_of(Blocks[size_t(Index)]) > page_of(Blocks[size_t(Index) - 1]);
}

// Picks the organisation name that occurs most often across the blocks' plain text, comparing
// exact spellings. An empty string means that none was found, and callers test for that.
QString guess_source_org(const std::vector<Block>& Blocks) {
  std::vector<std::pair<QString, int>> Counts;
  for (const Block& B : Blocks) {
    auto It = org_pattern().globalMatch(B.PlainText);
    while (It.hasNext()) {
      const QString Name = text::strip(It.next().captured(0));
      // A suffix word standing alone, such as "Trust", also matches the pattern but names no one.
      if (word_count(Name) < 2) continue;
      auto Found = std::find_if(Counts.begin(), Counts.end(), [&Name](const auto& P) { return P.first == Name; });
      if (Found == Counts.end())
        Counts.emplace_back(Name, 1);
      else
        ++Found->second;
    }
  }
  // The stable sort keeps first-seen order among equal counts, so a tie goes to the name that
  // appears earliest and the result does not vary between runs.
  std::stable_sort(Counts.begin(), Counts.end(), [](const auto& L, const auto& R) { return L.second > R.second; });
  return Counts.empty() ? QString() : Counts.front().first;
}

// Trims each entry and keeps its first occurrence in order. Blank entries, common capitalised
// words and lone common words are dropped. The comparison is case-sensitive, so two
// capitalisations of one name both stay.
QStringList dedupe(const QStringList& Items) {
  QStringList Kept;
  QSet<QString> Seen;
  for (const QString& Item : Items) {
    const QString Trimmed = text::strip(Item);
    if (Trimmed.isEmpty() || Seen.contains(Trimmed) || COMMON_CAPITALISED().contains(Trimmed) || is_common_word(Trimmed))
      continue;
    Seen.insert(Trimmed);
    Kept << Trimmed;
  }
  return Kept;
}

// Fills in Masked and Pattern for each prose slot and gathers names and topics over the whole
// outline. It needs SourceOrgName set and the slots' Text and ListItems still present, so it must
// run after the tree is built and before drop_source_text.
void build_patterns_and_terms(SourceOutline& Outline) {
  static const QRegularExpression Word = regex::make(QStringLiteral("[A-Za-z][A-Za-z'-]+"));
  static const QSet<QString> Generic = [] {
    QSet<QString> Set;
    for (const char* W :
         {"about",     "access",      "activities", "areas",      "based",        "beneficiaries", "between",
          "children",  "communities", "community",  "could",      "development",  "district",      "districts",
          "education", "ensure",      "families",   "government", "health",       "households",    "impact",
          "including", "level",       "local",      "needs",      "number",       "objective",     "objectives",
          "organisation", "organization", "other",  "outcomes",   "people",       "program",       "programme",
          "project",   "proposal",    "provide",    "quality",    "rural",        "school",        "schools",
          "services",  "should",      "support",    "their",      "there",        "these",         "those",
          "through",   "total",       "training",   "under",      "village",      "villages",      "where",
          "which",     "while",       "within",     "women",      "would",        "years"})
      Set.insert(QString::fromLatin1(W));
    return Set;
  }();
  const QStringList OrgNames = Outline.SourceOrgName.isEmpty() ? QStringList() : QStringList{Outline.SourceOrgName};
  // These are pointers into Outline itself, so no node may be added or moved while they are in
  // use. The cover comes last, which puts its names and topics behind those of the sections in
  // first-seen order.
  std::vector<OutlineNode*> Nodes = walk(Outline.Sections);
  if (Outline.Cover) Nodes.push_back(&*Outline.Cover);
  QStringList AllNames;
  std::vector<std::pair<QString, int>> Topics;
  const auto CountTopic = [&Topics](const QString& W) {
    auto Found = std::find_if(Topics.begin(), Topics.end(), [&W](const auto& P) { return P.first == W; });
    if (Found == Topics.end())
      Topics.emplace_back(W, 1);
    else
      ++Found->second;
  };
  for (OutlineNode* Node : Nodes) {
    std::vector<BodyItem*> Prose;
    for (BodyItem& Item : Node->Body)
      if (is_prose_kind(Item.Kind)) Prose.push_back(&Item);
    // Position and Total count prose slots only, so a table or an image between two paragraphs
    // does not shift their place in the section.
    const int Total = int(Prose.size());
    QStringList NodeNames;
    for (int Position = 0; Position < Total; ++Position) {
      BodyItem& Item = *Prose[size_t(Position)];
      const QString Text = Item.Text.value_or(QString());
      if (Item.Kind == QLatin1String("paragraph")) {
        const MaskResult Mask = mask_source_text(Text);
        Item.Masked = Mask.Masked;
        Item.Pattern = build_paragraph_pattern(Text, Position, Total, OrgNames);
        NodeNames << Mask.Names << Mask.Places;
      } else {
        const QStringList Entries = Item.ListItems.value_or(QStringList());
        QStringList Masked;
        for (const QString& Entry : Entries) {
          const MaskResult Mask = mask_source_text(Entry);
          Masked << Mask.Masked;
          NodeNames << Mask.Names << Mask.Places;
        }
        Item.Masked = Masked;
        // Joining with ". " puts a sentence end between items that often have none. The role
        // inferred from that text is then replaced with "list".
        ParagraphPattern P = build_paragraph_pattern(Entries.join(QStringLiteral(". ")), Position, Total, OrgNames);
        P.Role = QStringLiteral("list");
        Item.Pattern = P;
      }
      const QString Scanned = Text + QLatin1Char(' ') + Item.ListItems.value_or(QStringList()).join(u' ');
      auto It = Word.globalMatch(Scanned);
      while (It.hasNext()) {
        const QString Found = It.next().captured(0);
        const QString Lowered = Found.toLower();
        // A topic is a word of five or more characters that starts in lower case and is not
        // generic. "irrigation" counts; "Irrigation" does not, which keeps names and sentence
        // openers out.
        if (Lowered.size() >= 5 && !Generic.contains(Lowered) && Found.at(0).isLower()) CountTopic(Lowered);
      }
    }
    for (const BodyItem& Item : Node->Body) {
      if (Item.Kind != QLatin1String("table") || Item.Text.value_or(QString()).isEmpty()) continue;
      QString Joined = *Item.Text;
      // Turning the cell separator into a full stop makes neighbouring cells read as separate
      // sentences. Only the names and places are used; the masked text is discarded, since the
      // table already has its shell.
      Joined.replace(u'|', u'.');
      const MaskResult Mask = mask_source_text(Joined);
      NodeNames << Mask.Names << Mask.Places;
    }
    Node->ForeignNames = dedupe(NodeNames);
    AllNames << NodeNames;
  }
  // The guessed organisation goes first, and dedupe then drops its later repeats, so it heads the
  // list.
  if (!Outline.SourceOrgName.isEmpty()) AllNames.prepend(Outline.SourceOrgName);
  Outline.ForeignNames = dedupe(AllNames);
  std::stable_sort(Topics.begin(), Topics.end(), [](const auto& L, const auto& R) { return L.second > R.second; });
  Outline.ForeignTopics.clear();
  for (const auto& [Topic, Count] : Topics) {
    // The list is sorted by falling count, so the first topic below 3 ends the search. Counts of
    // 5, 3 and 2 keep two topics; at most 12 are kept.
    if (Count < 3 || Outline.ForeignTopics.size() >= 12) break;
    Outline.ForeignTopics << Topic;
  }
  // Every section carries the same outline-wide topics. The cover is not in this walk and its own
  // list stays empty.
  for (OutlineNode* Node : walk(Outline.Sections)) Node->ForeignTopics = Outline.ForeignTopics;
}

}  // namespace detail

// Works in a fixed order: page setup, where the cover ends, the Contents title, the cover node,
// the heading tree, the ranges and totals, and last the organisation name and the masking pass
// that needs it. Each step uses positions or nodes settled by the one before.
SourceOutline build_source_outline(const ImportedProposal& Imported) {
  // A copy, because a line found to be the Contents title is turned into a heading below, and the
  // caller's import must stay as it was.
  std::vector<Block> Blocks = Imported.Blocks;
  const int Count = int(Blocks.size());
  SourceOutline Outline;
  Outline.File = Imported.SourceFileName;
  Outline.FileKind = Imported.FileKind;
  // A count of 0 means the reader gave none; the highest page of any block then stands in, and
  // never less than 1.
  if (Imported.SourcePageCount != 0) {
    Outline.Page.Count = Imported.SourcePageCount;
  } else {
    int Highest = 1;
    for (const Block& B : Blocks) Highest = std::max(Highest, page_of(B));
    Outline.Page.Count = Highest;
  }
  Outline.Page.MarginsCm = {Imported.MarginTopCm, Imported.MarginBottomCm, Imported.MarginLeftCm, Imported.MarginRightCm};
  Outline.Page.IsMarginsExact = is_word_file(Imported.FileKind);
  Outline.Page.Header = Imported.HeaderText;
  Outline.Page.Footer = Imported.FooterText;

  // Count stands for "no heading". The cover then starts out as all the blocks, and only a
  // Contents title found below can shorten it.
  int FirstHeading = Count;
  for (int I = 0; I < Count; ++I) {
    if (Blocks[size_t(I)].Kind == QLatin1String("heading")) {
      FirstHeading = I;
      break;
    }
  }
  int CoverEnd = FirstHeading;
  // A heading on page one may be the document's title rather than its first section. If the page
  // passes as a cover, the cover runs to the first block beyond page one: a title heading, a
  // subtitle and then a block on page two give CoverEnd 2.
  if (FirstHeading == 0 || (FirstHeading < Count && page_of(Blocks[size_t(FirstHeading)]) == 1)) {
    if (detail::is_cover_page(Blocks)) {
      CoverEnd = Count;
      for (int I = 0; I < Count; ++I) {
        if (page_of(Blocks[size_t(I)]) > 1) {
          CoverEnd = I;
          break;
        }
      }
    }
  }
  // A Contents page in front of the first section is never part of the cover, whether its title
  // is a heading or a line named like one (a word processor's table of contents keeps its title
  // out of the outline levels): the cover ends at its title, which heads the Contents section
  // that the new proposal rebuilds from its own headings.
  int TreeStart = CoverEnd;
  while (TreeStart < Count && Blocks[size_t(TreeStart)].Kind != QLatin1String("heading")) ++TreeStart;
  // The search stops before the first heading at or after the cover's end, as that heading opens a
  // section anyway. A title inside the cover pulls CoverEnd back to itself; one behind it leaves
  // CoverEnd alone and only becomes a heading.
  if (const int Title = detail::contents_title(Blocks, TreeStart); Title >= 0) {
    CoverEnd = std::min(CoverEnd, Title);
    Block& Heading = Blocks[size_t(Title)];
    Heading.Kind = QStringLiteral("heading");
    // A plain line may carry level 0, while a heading's level starts at 1.
    Heading.Level = std::max(Heading.Level, 1);
  }

  if (CoverEnd > 0) {
    OutlineNode Cover;
    Cover.Id = QStringLiteral("s0");
    Cover.BlockEnd = CoverEnd;
    std::vector<BodyItem> Items;
    // Headings are left out of this pass and added in the next one as "cover-heading" slots; the
    // sort by BlockIndex then restores document order.
    for (int I = 0; I < CoverEnd; ++I)
      if (Blocks[size_t(I)].Kind != QLatin1String("heading")) Items.push_back(detail::describe_block(Blocks[size_t(I)], I));
    Cover.Body = detail::merge_list_items(std::move(Items));
    for (int I = 0; I < CoverEnd; ++I) {
      if (Blocks[size_t(I)].Kind != QLatin1String("heading")) continue;
      BodyItem Item = detail::describe_block(Blocks[size_t(I)], I);
      Item.Kind = QStringLiteral("cover-heading");
      Cover.Body.push_back(std::move(Item));
    }
    std::stable_sort(Cover.Body.begin(), Cover.Body.end(),
                     [](const BodyItem& L, const BodyItem& R) { return L.BlockIndex < R.BlockIndex; });
    Outline.Cover = std::move(Cover);
  }

  // Stack holds the open nodes. Only the top node's children grow, and every node above it has
  // been closed by then, so no pointer on the stack is ever moved.
  OutlineNode Root;
  Root.Id = QStringLiteral("root");
  std::vector<OutlineNode*> Stack{&Root};
  OutlineNode* Current = nullptr;
  int Counter = 0;
  std::vector<BodyItem> Pending;
  // Hands the collected slots to the open node, merging list runs first. It must run before
  // Current changes, or the text would land under the next heading. The clear makes the moved-from
  // vector usable again.
  const auto Flush = [&]() {
    if (Current) {
      for (BodyItem& Slot : detail::merge_list_items(std::move(Pending))) Current->Body.push_back(std::move(Slot));
    }
    Pending.clear();
  };
  for (int I = CoverEnd; I < Count; ++I) {
    const Block& B = Blocks[size_t(I)];
    if (B.Kind == QLatin1String("heading")) {
      Flush();
      // Level 0 is read as 1 and deeper levels are capped at 6, so each node stays below the root,
      // whose level is 0. Open nodes of the same or a deeper level are then closed: after levels 1
      // and 3, a heading of level 2 closes the 3 and becomes a second child of the 1.
      const int Level = std::clamp(B.Level == 0 ? 1 : B.Level, 1, 6);
      while (Stack.size() > 1 && Stack.back()->Level >= Level) Stack.pop_back();
      OutlineNode Node;
      // The counter is raised before use, so sections start at "s1" and never clash with the
      // cover's "s0".
      Node.Id = QStringLiteral("s") + QString::number(++Counter);
      Node.Heading = B.PlainText;
      Node.Normalized = proposal_sections::normalize_heading_text(B.PlainText);
      Node.Level = Level;
      Node.HeadingStyle = B.Style;
      Node.HeadingAlign = B.Align;
      Node.HeadingHtml = B.Html;
      Node.StartPage = page_of(B);
      Node.BlockStart = I;
      Node.StartedNewPage = B.PageBreakBefore || detail::opens_word_page(Blocks, I, Imported);
      Stack.back()->Children.push_back(std::move(Node));
      Current = &Stack.back()->Children.back();
      Stack.push_back(Current);
    } else {
      // Text can follow the cover without a heading, for instance when page two opens with a
      // paragraph. It gets an untitled node of level 1: a later level 1 heading becomes its
      // sibling, a deeper one its child.
      if (!Current) {
        OutlineNode Node;
        Node.Id = QStringLiteral("s") + QString::number(++Counter);
        Node.Level = 1;
        Node.StartPage = page_of(B);
        Node.BlockStart = I;
        Root.Children.push_back(std::move(Node));
        Current = &Root.Children.back();
        Stack.push_back(Current);
      }
      Pending.push_back(detail::describe_block(B, I));
    }
  }
  // The last section has no following heading to trigger this. It must come before Root's children
  // are moved out.
  Flush();
  Outline.Sections = std::move(Root.Children);

  const std::vector<OutlineNode*> Order = walk(Outline.Sections);
  for (size_t P = 0; P < Order.size(); ++P) {
    OutlineNode& Node = *Order[P];
    // In walk order the next node may be a child, so a range covers only the node's own heading
    // and body. If s1 starts at block 2 and its child s2 at block 5, s1 ends at 5, exclusive.
    // EndPage and WordCount leave out the children in the same way.
    Node.BlockEnd = P + 1 < Order.size() ? Order[P + 1]->BlockStart : Count;
    Node.EndPage = Node.StartPage;
    Node.WordCount = 0;
    for (const BodyItem& Item : Node.Body) {
      Node.EndPage = std::max(Node.EndPage, Item.Page);
      Node.WordCount += Item.Words;
    }
  }
  // Must come before the pass below, which hands the name to the pattern builder and puts it first
  // among the foreign names.
  Outline.SourceOrgName = detail::guess_source_org(Blocks);
  detail::build_patterns_and_terms(Outline);
  return Outline;
}

}  // namespace qz::import_outline
