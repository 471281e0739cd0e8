#include "services/document/body_typography.h"

#include "models/proposal.h"
#include "services/document/contents_page.h"
#include "services/document/print_layout.h"
#include "services/document/contents_table.h"
#include "utils/numbers.h"
#include "utils/text.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>

#include <algorithm>

namespace qz::body_typography {
namespace {

constexpr QChar ZERO_WIDTH(0x200B);

bool is_blank_text(const QString& Text) { return text::strip(QString(Text).remove(ZERO_WIDTH)).isEmpty(); }

QTextTable* table_of(const QTextBlock& Block) { return QTextCursor(Block).currentTable(); }

// Keeps one undo step open for its lifetime, so that every way out of a pass, an error
// included, closes it. A block opened while another is open joins it.
class EditBlock {
 public:
  explicit EditBlock(QTextDocument& Document) : cursor_(&Document) { cursor_.beginEditBlock(); }
  ~EditBlock() { cursor_.endEditBlock(); }
  EditBlock(const EditBlock&) = delete;
  EditBlock& operator=(const EditBlock&) = delete;

 private:
  QTextCursor cursor_;
};

struct Fragment {
  int Position;
  int Length;
  QTextCharFormat Format;
};

// The block's valid fragments, collected before anything changes. Format changes never move
// text, so the positions stay valid while the fragments are rewritten.
std::vector<Fragment> fragments_of(const QTextBlock& Block) {
  std::vector<Fragment> Fragments;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Item = It.fragment();
    if (Item.isValid()) Fragments.push_back({Item.position(), Item.length(), Item.charFormat()});
  }
  return Fragments;
}

void set_fragment_format(QTextDocument& Document, const Fragment& Item, const QTextCharFormat& Format) {
  QTextCursor Cursor(&Document);
  Cursor.setPosition(Item.Position);
  Cursor.setPosition(Item.Position + Item.Length, QTextCursor::KeepAnchor);
  Cursor.setCharFormat(Format);
}

QStringList anchor_names(const QTextBlock& Block) {
  QStringList Names;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Item = It.fragment();
    if (Item.isValid()) Names.append(Item.charFormat().anchorNames());
  }
  return Names;
}

// Blank and carrying no answer-slot anchor: spacers and the cells of drawn rules, whose tiny
// sizes give them their height. An empty answer slot (a zero-width space with a slot anchor) is
// not layout-only.
bool is_layout_only(const QTextBlock& Block) {
  if (!is_blank_text(Block.text())) return false;
  const QString Prefix = QString::fromLatin1(SLOT_ANCHOR_PREFIX);
  const QStringList Names = anchor_names(Block);
  return std::none_of(Names.begin(), Names.end(), [&Prefix](const QString& Name) { return Name.startsWith(Prefix); });
}

bool is_body_block(const QTextBlock& Block) {
  return Block.blockFormat().headingLevel() == 0 && !is_layout_only(Block);
}

// The fragment's own point size to one decimal; 0.0 when it sets none.
double fragment_size(const QTextCharFormat& Format) {
  if (!Format.hasProperty(QTextFormat::FontPointSize)) return 0.0;
  return numbers::round_half_even(Format.fontPointSize(), 1);
}

void apply_theme_families(QTextDocument& Document, const QString& HeaderFontFamily, const QString& BodyFontFamily) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    if (Block.length() <= 1) continue;
    const QString& Family = Block.blockFormat().headingLevel() != 0 ? HeaderFontFamily : BodyFontFamily;
    for (const Fragment& Item : fragments_of(Block)) {
      QTextCharFormat Format = Item.Format;
      Format.clearProperty(QTextFormat::FontStyleName);
      Format.setFontFamilies(QStringList{Family});
      set_fragment_format(Document, Item, Format);
    }
  }
}

}  // namespace

int body_start_position(const QTextDocument& Document) {
  const int LastPosition = std::max(Document.characterCount() - 1, 0);
  int Start = print_layout::cover_end_position(Document);

  const std::vector<template_document::ContentsRow> Rows = template_document::contents_rows(Document);
  if (!Rows.empty()) {
    const QTextBlock& LastBlock = Rows.back().first;
    const QTextTable* Table = table_of(LastBlock);
    const int End = Table != nullptr ? Table->lastPosition() + 1 : LastBlock.position() + LastBlock.length();
    Start = std::max(Start, std::min(End, LastPosition));
  }

  // One pass per Contents page at most: each pass skips the page that holds the first non-blank
  // block at the start, so Contents pages standing one after another are all skipped while one
  // that follows the first section never is.
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  for (size_t Pass = 0; Pass < Pages.size(); ++Pass) {
    QTextBlock Block = Document.findBlock(Start);
    while (Block.isValid() && Block.next().isValid() && table_of(Block) == nullptr && is_blank_text(Block.text())) {
      Block = Block.next();
    }
    const int Position = Block.position();
    const auto Page = std::find_if(Pages.begin(), Pages.end(), [Position](const ContentsPage& Item) {
      return Item.Start <= Position && Position < Item.End;
    });
    if (Page == Pages.end()) break;
    Start = Page->End;
  }
  return Start;
}

std::vector<QTextBlock> body_blocks(const QTextDocument& Document, int StartBlock) {
  std::vector<QTextBlock> Blocks;
  for (QTextBlock Block = Document.findBlockByNumber(std::max(StartBlock, 0)); Block.isValid(); Block = Block.next()) {
    if (is_body_block(Block)) Blocks.push_back(Block);
  }
  return Blocks;
}

double dominant_body_size(const QTextDocument& Document, int StartBlock) {
  const auto [Low, High] = BODY_SIZE_RANGE_PT;
  // Sizes in the order they entered the tally, which breaks ties.
  std::vector<std::pair<double, qsizetype>> Tally;
  for (const QTextBlock& Block : body_blocks(Document, StartBlock)) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Item = It.fragment();
      if (!Item.isValid()) continue;
      const double Size = fragment_size(Item.charFormat());
      const qsizetype Chars = text::code_point_length(text::strip(Item.text().remove(ZERO_WIDTH)));
      if (Size < Low || Size > High || Chars == 0) continue;
      const auto Entry = std::find_if(Tally.begin(), Tally.end(), [Size](const auto& E) { return E.first == Size; });
      if (Entry == Tally.end()) {
        Tally.emplace_back(Size, Chars);
      } else {
        Entry->second += Chars;
      }
    }
  }
  if (Tally.empty()) {
    const double Default = Document.defaultFont().pointSizeF();
    return Default >= Low && Default <= High ? Default : DEFAULT_BODY_SIZE_PT;
  }
  // max_element keeps the first of equal counts.
  return std::max_element(Tally.begin(), Tally.end(), [](const auto& A, const auto& B) { return A.second < B.second; })
      ->first;
}

double unify_body_font_size(QTextDocument& Document, std::optional<double> SizePt, int StartBlock) {
  const double Size = SizePt && *SizePt != 0.0 ? *SizePt : dominant_body_size(Document, StartBlock);
  // A format that already has the size is left alone: every change, one that sets what is there
  // included, has the layout lay its block out again, and a document brought to the size before
  // (on the worker that read it) is not laid out again for nothing.
  const auto IsSized = [Size](const QTextCharFormat& Format) {
    return fragment_size(Format) == Size && !Format.hasProperty(QTextFormat::FontPixelSize);
  };
  EditBlock Step(Document);
  for (const QTextBlock& Block : body_blocks(Document, StartBlock)) {
    for (const Fragment& Item : fragments_of(Block)) {
      if (IsSized(Item.Format)) continue;
      QTextCharFormat Format = Item.Format;
      // A pixel size would win over the point size.
      Format.clearProperty(QTextFormat::FontPixelSize);
      Format.setFontPointSize(Size);
      set_fragment_format(Document, Item, Format);
    }
    // The format that text typed or written into the block inherits.
    QTextCharFormat BlockFormat = Block.charFormat();
    if (IsSized(BlockFormat)) continue;
    BlockFormat.clearProperty(QTextFormat::FontPixelSize);
    BlockFormat.setFontPointSize(Size);
    QTextCursor(Block).setBlockCharFormat(BlockFormat);
  }
  return Size;
}

double apply_theme_typography(QTextDocument& Document, const ThemeDefinition& Theme, std::optional<double> BodySizePt) {
  EditBlock Step(Document);
  apply_theme_families(Document, Theme.HeaderFontFamily, Theme.BodyFontFamily);
  const int StartBlock = std::max(Document.findBlock(body_start_position(Document)).blockNumber(), 0);
  return unify_body_font_size(Document, BodySizePt, StartBlock);
}

}  // namespace qz::body_typography
