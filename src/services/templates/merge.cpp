#include "services/templates/merge.h"

#include "services/document/import_anchors.h"
#include "services/document/proposal_sections.h"
#include "services/document/proposal_text_format.h"
#include "services/document/section_move.h"
#include "services/templates/document.h"
#include "services/templates/locator.h"
#include "utils/text.h"

#include <QHash>
#include <QSet>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <numeric>

namespace qz::template_apply {
using namespace detail;
namespace {

int document_end(const QTextDocument& Document) { return Document.characterCount() - 1; }

bool is_top_level(const QTextBlock& Block) {
  return Block.blockFormat().headingLevel() == 1 && is_heading_block(Block);
}

// Where a level-1 heading's section ends, by the rule of section_move::section_end (the next
// heading of level 1 or above with a visible character, or the document's end), looking from From
// on: the caller knows that nothing before From ends the section.
int section_end_from(const QTextDocument& Document, int From, std::size_t& BlocksRead) {
  for (QTextBlock Block = Document.findBlock(From); Block.isValid(); Block = Block.next()) {
    ++BlocksRead;
    if (Block.position() < From) continue;
    const int Level = Block.blockFormat().headingLevel();
    const QString Text = Block.text();
    if (Level == 1 && std::any_of(Text.begin(), Text.end(), [](QChar C) { return !text::is_space(C); }))
      return Block.position();
  }
  return document_end(Document);
}

// A first copy of a section: where its heading stands now, and how far past it nothing ends its
// section (so the next look for its end starts there, not at the heading).
struct Keeper {
  int Position = 0;
  int KnownLength = 0;
};

}  // namespace

std::vector<QTextBlock> detail::top_level_blocks(const QTextDocument& Document) {
  std::vector<QTextBlock> Blocks;
  for (const QTextBlock& Block : heading_blocks(Document)) {
    if (Block.blockFormat().headingLevel() == 1) Blocks.push_back(Block);
  }
  return Blocks;
}

bool detail::is_untouched_template_section(const QTextDocument& Document, const QTextBlock& Heading) {
  const QString Body = proposal_sections::text_between(Document, Heading.position() + Heading.length(),
                                                       section_move::section_end(Document, Heading));
  return Body.contains(proposal_text_format::TEMPLATE_GUIDE_PREFIX()) &&
         proposal_sections::written_text(Body).isEmpty();
}

QStringList detail::merge_duplicate_sections(QTextDocument& Document, const FreshBlock& Fresh, MergeWork* Work) {
  MergeWork Own;
  MergeWork& Count = Work != nullptr ? *Work : Own;
  QStringList Merged;
  // One walk from the body's start: every heading is met once, a repeat is merged as it comes and
  // the walk goes on with what follows it. What stands before the walk never changes but by the
  // text added to a first copy's section, so the first copies' places move by what was added.
  const int Start = body_start(Document);
  qsizetype Limit = 0;
  for (QTextBlock Block = Document.findBlock(Start); Block.isValid(); Block = Block.next()) {
    ++Count.BlocksRead;
    if (is_top_level(Block)) ++Limit;
  }
  std::vector<Keeper> Keepers;
  QHash<QString, std::size_t> FirstByKey;
  QTextBlock Block = Document.findBlock(Start);
  while (Block.isValid() && Merged.size() < Limit) {
    ++Count.BlocksRead;
    if (!is_top_level(Block)) {
      Block = Block.next();
      continue;
    }
    const QSet<QString> Keys = proposal_sections::section_keys(strip_heading_number(Block.text()));
    std::optional<std::size_t> Earliest;
    for (const QString& Key : Keys) {
      ++Count.KeysLookedUp;
      const auto It = FirstByKey.constFind(Key);
      if (It != FirstByKey.cend() && (!Earliest || *It < *Earliest)) Earliest = *It;
    }
    if (!Earliest) {
      for (const QString& Key : Keys) {
        if (!FirstByKey.contains(Key)) FirstByKey.insert(Key, Keepers.size());
      }
      Keepers.push_back(Keeper{Block.position(), Block.length()});
      Block = Block.next();
      continue;
    }
    const int DuplicatePosition = Block.position();
    const int BodyStart = DuplicatePosition + Block.length();
    const int DuplicateEnd = section_end_from(Document, BodyStart, Count.BlocksRead);
    const bool IsAtEnd = DuplicateEnd >= document_end(Document);
    const QString Body = BodyStart < DuplicateEnd ? proposal_sections::text_between(Document, BodyStart, DuplicateEnd)
                                                  : QString();
    // A copy's pictures are the writer's as much as its words: only what a template put there
    // and nobody touched since is dropped. An imported section's empty writing places (a
    // zero-width space each) hold nothing written: a copy of nothing else is dropped, not piled
    // up as blank lines under its first copy.
    const QString Written =
        proposal_sections::written_text(QString(Body).remove(QChar(import_document_builder::ZERO_WIDTH)));
    const bool HasOwnContent = !Written.isEmpty() || Body.contains(QChar(QChar::ObjectReplacementCharacter));
    const bool IsUntouched = Body.contains(proposal_text_format::TEMPLATE_GUIDE_PREFIX()) && Written.isEmpty();
    QTextDocumentFragment Fragment;
    if (HasOwnContent && !IsUntouched) {
      // The body without the paragraph mark of the heading after it: a fragment that ended with
      // that mark would leave, where it goes in, an empty block in that heading's formats (an
      // empty heading, which takes a line and prints nothing).
      QTextCursor Cursor(&Document);
      Cursor.setPosition(BodyStart);
      Cursor.setPosition(IsAtEnd ? DuplicateEnd : DuplicateEnd - 1, QTextCursor::KeepAnchor);
      Fragment = Cursor.selection();
    }
    Merged.append(strip_heading_number(Block.text()));
    section_move::remove_range(Document, DuplicatePosition, DuplicateEnd);
    int Added = 0;
    if (!Fragment.isEmpty()) {
      Keeper& Into = Keepers[*Earliest];
      const int KeeperEnd = section_end_from(Document, Into.Position + Into.KnownLength, Count.BlocksRead);
      const int Before = Document.characterCount();
      QTextCursor Insert = Fresh(KeeperEnd);
      Insert.insertFragment(Fragment);
      Added = Document.characterCount() - Before;
      // The moved body holds no heading that ends a section: the first copy's section now runs
      // to where it ended, moved by what was added, and so does everything after it.
      Into.KnownLength = KeeperEnd + Added - Into.Position;
      for (std::size_t Later = *Earliest + 1; Later < Keepers.size(); ++Later) Keepers[Later].Position += Added;
    }
    if (IsAtEnd) break;
    // What followed the repeat now starts where the repeat did, moved by what was added above it.
    Block = Document.findBlock(DuplicatePosition + Added);
  }
  return Merged;
}

std::optional<int> detail::template_index_of(const ProposalTemplate& Template, const QString& HeadingText) {
  const QString Words = strip_heading_number(HeadingText);
  for (int Index = 1; Index <= Template.Sections.size(); ++Index) {
    const TemplateSection& Section = Template.Sections[Index - 1];
    if (proposal_sections::is_same_section(HeadingText,
                                           template_document::section_heading_text(Template, Index, Section)) ||
        proposal_sections::is_same_section(Words, Section.Heading)) {
      return Index;
    }
  }
  return std::nullopt;
}

std::vector<std::tuple<int, int, QString>> detail::section_order(const QTextDocument& Document,
                                                         const ProposalTemplate& Template) {
  std::vector<std::tuple<int, int, QString>> Order;
  int Key = 0;
  for (const QTextBlock& Block : top_level_blocks(Document)) {
    if (const std::optional<int> Index = template_index_of(Template, Block.text())) Key = *Index;
    Order.emplace_back(Block.position(), Key, strip_heading_number(Block.text()));
  }
  return Order;
}

QStringList detail::reorder_sections(QTextDocument& Document, const ProposalTemplate& Template) {
  const auto Order = section_order(Document, Template);
  std::vector<int> Sorted(Order.size());
  std::iota(Sorted.begin(), Sorted.end(), 0);
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [&Order](int A, int B) { return std::get<1>(Order[A]) < std::get<1>(Order[B]); });
  if (!section_move::reorder_sections(Document, top_level_blocks(Document), Sorted)) return {};
  QStringList Moved;
  for (std::size_t Place = 0; Place < Sorted.size(); ++Place) {
    if (static_cast<int>(Place) != Sorted[Place]) Moved.append(std::get<2>(Order[Sorted[Place]]));
  }
  return Moved;
}

}  // namespace qz::template_apply
