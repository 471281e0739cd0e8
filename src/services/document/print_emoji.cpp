#include "services/document/print_emoji.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <utility>
#include <vector>

namespace qz::print_emoji {
namespace {

// The code points a symbol may start with: arrows, technical and miscellaneous symbols,
// dingbats, and the pictograph planes.
bool may_be_emoji(char32_t C) {
  return (C >= 0x2190 && C <= 0x2BFF) || (C >= 0x1F000 && C <= 0x1FAFF) || C == 0x3030 || C == 0x303D ||
         C == 0x3297 || C == 0x3299;
}

// What joins a symbol: variation selectors, the keycap mark, skin tones and tag characters.
bool belongs_to_symbol(char32_t C) {
  return (C >= 0xFE00 && C <= 0xFE0F) || C == 0x20E3 || (C >= 0x1F3FB && C <= 0x1F3FF) ||
         (C >= 0xE0020 && C <= 0xE007F);
}

bool is_colour_bitmap_font(const QRawFont& Font) {
  return !Font.fontTable("CBDT").isEmpty() || !Font.fontTable("sbix").isEmpty() ||
         !Font.fontTable("COLR").isEmpty();
}

// Whether Symbol prints in Font: some font of its fallback chain draws it as an outline.
bool prints(const QFont& Font, char32_t Symbol, QHash<QString, bool>& Known) {
  const QString Key = Font.key() + QChar(u'|') + QString::number(quint32(Symbol));
  const auto Found = Known.constFind(Key);
  if (Found != Known.cend()) return *Found;
  QTextLayout Layout(QString::fromUcs4(&Symbol, 1), Font);
  Layout.beginLayout();
  Layout.createLine();
  Layout.endLayout();
  const QList<QGlyphRun> Runs = Layout.glyphRuns();
  bool Prints = !Runs.isEmpty();
  for (const QGlyphRun& Run : Runs) {
    if (is_colour_bitmap_font(Run.rawFont())) Prints = false;
    for (const quint32 Glyph : Run.glyphIndexes())
      if (Glyph == 0) Prints = false;
  }
  Known.insert(Key, Prints);
  return Prints;
}

char32_t code_point_at(const QString& Text, qsizetype I, qsizetype& Next) {
  const QChar C = Text.at(I);
  if (C.isHighSurrogate() && I + 1 < Text.size() && Text.at(I + 1).isLowSurrogate()) {
    Next = I + 2;
    return QChar::surrogateToUcs4(C, Text.at(I + 1));
  }
  Next = I + 1;
  return C.unicode();
}

// The end of the symbol that starts at Start: its joined parts and, after a zero-width joiner,
// the next symbol of the sequence.
qsizetype symbol_end(const QString& Text, qsizetype Start) {
  qsizetype Next = Start;
  code_point_at(Text, Start, Next);
  while (Next < Text.size()) {
    qsizetype After = Next;
    const char32_t C = code_point_at(Text, Next, After);
    if (belongs_to_symbol(C)) {
      Next = After;
    } else if (C == 0x200D && After < Text.size()) {
      code_point_at(Text, After, Next);
    } else {
      break;
    }
  }
  return Next;
}

using Range = std::pair<qsizetype, qsizetype>;

// The symbols of Text[From, To) that Font does not print, in order.
void find_unprintable(const QString& Text, qsizetype From, qsizetype To, const QFont& Font,
                      QHash<QString, bool>& Known, std::vector<Range>& Found) {
  for (qsizetype I = From; I < To;) {
    qsizetype Next = I;
    const char32_t C = code_point_at(Text, I, Next);
    if (!may_be_emoji(C)) {
      I = Next;
      continue;
    }
    const qsizetype End = symbol_end(Text, I);
    if (!prints(Font, C, Known)) Found.emplace_back(I, End);
    I = End;
  }
}

// The ranges of Text to remove for the symbols Found: symbols side by side or one space apart are
// one removal, and one space beside it goes too.
std::vector<Range> removals(const QString& Text, const std::vector<Range>& Found) {
  // Adjacent symbols ("✅✅"), or symbols one space apart ("✅ ✅"), are one removal, so the spaces
  // around the group are looked at.
  std::vector<Range> Merged;
  for (const Range& R : Found) {
    const bool IsNext = !Merged.empty() && (Merged.back().second == R.first ||
                                            (Merged.back().second + 1 == R.first && Text.at(R.first - 1) == u' '));
    if (IsNext)
      Merged.back().second = R.second;
    else
      Merged.push_back(R);
  }
  for (auto& [From, To] : Merged) {
    const bool SpaceBefore = From > 0 && Text.at(From - 1) == u' ';
    const bool SpaceAfter = To < Text.size() && Text.at(To) == u' ';
    // "📥 Import" → "Import", "Done ✅" → "Done", "a 📊 b" → "a b".
    if (SpaceAfter && (SpaceBefore || From == 0))
      ++To;
    else if (SpaceBefore && !SpaceAfter)
      --From;
  }
  return Merged;
}

}  // namespace

int remove_unprintable_emoji(QTextDocument& Document) {
  QHash<QString, bool> Known;
  // Found first, removed afterwards from the end, so that the positions stay valid.
  std::vector<std::pair<int, int>> Ranges;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QString Text = Block.text();
    const int BlockStart = Block.position();
    std::vector<Range> InBlock;
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid()) continue;
      const QFont Font = Fragment.charFormat().font().resolve(Document.defaultFont());
      const qsizetype FragmentStart = Fragment.position() - BlockStart;
      find_unprintable(Text, FragmentStart, FragmentStart + Fragment.length(), Font, Known, InBlock);
    }
    for (const auto& [From, To] : removals(Text, InBlock))
      Ranges.emplace_back(BlockStart + int(From), BlockStart + int(To));
  }
  if (Ranges.empty()) return 0;
  QTextCursor Cursor(&Document);
  Cursor.beginEditBlock();
  for (auto It = Ranges.crbegin(); It != Ranges.crend(); ++It) {
    // The format of the symbol's first character (a cursor gives that of the one before it).
    Cursor.setPosition(It->first + 1);
    const QTextCharFormat Symbol = Cursor.charFormat();
    Cursor.setPosition(It->first);
    Cursor.setPosition(It->second, QTextCursor::KeepAnchor);
    Cursor.removeSelectedText();
    // A line that held nothing but the symbol stays as tall as the symbol made it, as the editor
    // shows it: an empty block's line takes its size from the block's own format. Only the font
    // goes in, merged: the first block of a table cell carries the cell's own format (its
    // background and padding) in that same format.
    if (Cursor.block().length() == 1) {
      QTextCharFormat Font;
      Font.setFont(Symbol.font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
      Cursor.mergeBlockCharFormat(Font);
    }
  }
  Cursor.endEditBlock();
  return int(Ranges.size());
}

QString remove_unprintable_emoji(const QString& Text, const QFont& Font) {
  QHash<QString, bool> Known;
  std::vector<Range> Found;
  find_unprintable(Text, 0, Text.size(), Font, Known, Found);
  QString Out = Text;
  const std::vector<Range> Removed = removals(Text, Found);
  for (auto It = Removed.crbegin(); It != Removed.crend(); ++It) Out.remove(It->first, It->second - It->first);
  return Out;
}

}  // namespace qz::print_emoji
