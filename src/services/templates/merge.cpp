#include "services/templates/merge.h"

#include "services/document/proposal_sections.h"
#include "services/document/proposal_text_format.h"
#include "services/document/section_move.h"
#include "services/templates/document.h"
#include "services/templates/locator.h"

#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <numeric>

namespace qz::template_apply {
using namespace detail;
namespace {

QString body_text(const QTextDocument& Document, const QTextBlock& Heading) {
  return proposal_sections::text_between(Document, Heading.position() + Heading.length(),
                                         section_move::section_end(Document, Heading));
}

}  // namespace

std::vector<QTextBlock> detail::top_level_blocks(const QTextDocument& Document) {
  std::vector<QTextBlock> Blocks;
  for (const QTextBlock& Block : heading_blocks(Document)) {
    if (Block.blockFormat().headingLevel() == 1) Blocks.push_back(Block);
  }
  return Blocks;
}

bool detail::is_untouched_template_section(const QTextDocument& Document, const QTextBlock& Heading) {
  const QString Body = body_text(Document, Heading);
  return Body.contains(proposal_text_format::TEMPLATE_GUIDE_PREFIX()) &&
         proposal_sections::written_text(Body).isEmpty();
}

std::optional<std::pair<QTextBlock, QTextBlock>> detail::find_duplicate_pair(const QTextDocument& Document) {
  std::vector<QTextBlock> Seen;
  for (const QTextBlock& Block : top_level_blocks(Document)) {
    const QString Words = strip_heading_number(Block.text());
    for (const QTextBlock& Earlier : Seen) {
      if (proposal_sections::is_same_section(Words, strip_heading_number(Earlier.text()))) {
        return std::pair{Earlier, Block};
      }
    }
    Seen.push_back(Block);
  }
  return std::nullopt;
}

QStringList detail::merge_duplicate_sections(QTextDocument& Document, const FreshBlock& Fresh) {
  QStringList Merged;
  const std::size_t Limit = top_level_blocks(Document).size();
  for (std::size_t Pass = 0; Pass < Limit; ++Pass) {
    const auto Pair = find_duplicate_pair(Document);
    if (!Pair) break;
    const auto& [Keeper, Duplicate] = *Pair;
    const int KeeperPosition = Keeper.position();
    const int BodyStart = Duplicate.position() + Duplicate.length();
    const int DuplicateEnd = section_move::section_end(Document, Duplicate);
    const QString Body = BodyStart < DuplicateEnd ? proposal_sections::text_between(Document, BodyStart, DuplicateEnd)
                                                  : QString();
    // A copy's pictures are the writer's as much as its words: only what a template put there
    // and nobody touched since is dropped.
    const bool HasOwnContent =
        !proposal_sections::written_text(Body).isEmpty() || Body.contains(QChar(QChar::ObjectReplacementCharacter));
    const bool IsKeepingBody = HasOwnContent && !is_untouched_template_section(Document, Duplicate);
    QTextDocumentFragment Fragment;
    if (IsKeepingBody) {
      QTextCursor Cursor(&Document);
      Cursor.setPosition(BodyStart);
      Cursor.setPosition(DuplicateEnd, QTextCursor::KeepAnchor);
      Fragment = Cursor.selection();
    }
    Merged.append(strip_heading_number(Duplicate.text()));
    section_move::remove_range(Document, Duplicate.position(), DuplicateEnd);
    if (!Fragment.isEmpty()) {
      const QTextBlock KeeperBlock = Document.findBlock(KeeperPosition);
      QTextCursor Into = Fresh(section_move::section_end(Document, KeeperBlock));
      Into.insertFragment(Fragment);
    }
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
