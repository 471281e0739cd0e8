#pragma once

// The shapes proposals take, generated as editor HTML for the page-rule tests and the benches
// alike: prose under headings with lists, tables with and without a title, pictures and empty
// paragraphs, in the orders and counts a writer makes them. Header only, Qt's core only, so that
// the timing programs include it as the tests do.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qz::shapes {

// Sixteen words of proposal prose in a cycle; Seed picks where the cycle starts.
inline QString prose(int Seed, int Words) {
  static const char* const Cycle[] = {"community", "health", "workers", "train",   "villages", "district",
                                      "outcomes",  "women",  "water",   "schools", "monitor",  "budget",
                                      "partners",  "year",   "improve", "access"};
  QStringList Text;
  for (int Word = 0; Word < Words; ++Word) Text << QString::fromLatin1(Cycle[(Seed * 7 + Word * 3) % 16]);
  return Text.join(u' ');
}

// A small seeded generator (the same numbers on every machine and compiler).
class Draw {
 public:
  explicit Draw(std::uint32_t Seed) : state_(Seed * 2654435761u + 0x9E3779B9u) {}
  // A whole number from Low to High, both included.
  int between(int Low, int High) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return High <= Low ? Low : Low + int(state_ % std::uint32_t(High - Low + 1));
  }
  bool one_in(int Count) { return Count > 0 && between(1, Count) == 1; }

 private:
  std::uint32_t state_;
};

// What stands in the generated HTML besides the words: the picture paragraph's HTML (a data URI
// for the benches, a named resource for the tests) and the words of a paragraph.
struct Furniture {
  QString Picture;
  int WordsMin = 50;
  int WordsMax = 90;
  int ListWords = 12;
  // Now and then a second table right after a table.
  bool HasTablesInARow = true;
};

inline QString paragraph_html(int Seed, int Words) { return QStringLiteral("<p>%1.</p>").arg(prose(Seed, Words)); }

inline QString list_html(int Seed, int Items, int Words, bool IsNumbered = false) {
  QString Html = IsNumbered ? QStringLiteral("<ol>") : QStringLiteral("<ul>");
  for (int Item = 0; Item < Items; ++Item) Html += QStringLiteral("<li>%1</li>").arg(prose(Seed + Item, Words));
  return Html + (IsNumbered ? QStringLiteral("</ol>") : QStringLiteral("</ul>"));
}

// A cost table of Rows rows under a bold header row, its title paragraph in front when Title is
// not empty.
inline QString table_html(int Seed, int Rows, const QString& Title) {
  QString Html = Title.isEmpty() ? QString() : QStringLiteral("<p><b>%1</b></p>").arg(Title);
  Html += QStringLiteral(
      "<table border='1' cellpadding='4'><tr><th>Activity</th><th>Means of verification</th><th>Cost</th></tr>");
  for (int Row = 0; Row < Rows; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>%3</td></tr>")
                .arg(Row + 1)
                .arg(prose(Seed + Row, 2 + Row % 7))
                .arg((Row + 1) * 250);
  return Html + QStringLiteral("</table>");
}

// A plain proposal as an office writer makes one (no page break of the writer's anywhere): a title
// and the organisation's lines, then Sections sections of a heading and seven to thirteen
// paragraphs of prose, a sub-heading in every second one, every fifth section a table of twelve
// rows right after the prose (no title of its own), and, when IsListed, a list of five items
// closing every section.
inline QString closing_lists_html(int Sections, bool IsListed, const Furniture& With = {}) {
  QString Html = QStringLiteral("<h1>Clean Water for Every School</h1><p>Asha Trust</p><p>Submitted to the Example Foundation</p>");
  int Seed = 0;
  for (int Section = 0; Section < Sections; ++Section) {
    Html += QStringLiteral("<h1>%1. Section</h1>").arg(Section + 1);
    const int Paragraphs = 7 + (Section * 5) % 7;
    for (int P = 0; P < Paragraphs; ++P) {
      if (P == 4 && Section % 2 == 1) Html += QStringLiteral("<h2>%1.1 Activities</h2>").arg(Section + 1);
      ++Seed;
      Html += paragraph_html(Seed, With.WordsMin + (Seed * 13) % (With.WordsMax - With.WordsMin + 1));
    }
    if (Section % 5 == 4) Html += table_html(Seed, 12, QString());
    if (IsListed) Html += list_html(Seed, 5, With.ListWords);
  }
  return Html;
}

// A mix drawn from Seed: Sections sections, each a heading and a run of pieces in an order and
// of counts the seed decides: paragraphs of prose, sub-headings and bold captions, bulleted and
// numbered lists, tables of 3 to 40 rows with and without a title (now and then two in a row, or
// right after a list), pictures on a line of their own, and empty paragraphs.
inline QString mixed_proposal_html(std::uint32_t Seed, int Sections, const Furniture& With = {}) {
  Draw D(Seed);
  // How often each piece comes, per mix: some mixes are all prose, others full of tables.
  const int ListOdds = D.between(0, 4);
  const int TableOdds = D.between(0, 4);
  const int PictureOdds = With.Picture.isEmpty() ? 0 : D.between(0, 3);
  const int EmptyOdds = D.between(0, 3);
  const int TitleOdds = D.between(0, 2);
  QString Html = QStringLiteral("<h1>Proposal %1</h1><p>Asha Trust</p>").arg(Seed);
  int Words = 0;
  for (int Section = 0; Section < Sections; ++Section) {
    Html += QStringLiteral("<h%1>%2. Section</h%1>").arg(D.one_in(3) ? 2 : 1).arg(Section + 1);
    const int Pieces = D.between(2, 9);
    for (int Piece = 0; Piece < Pieces; ++Piece) {
      ++Words;
      const int Kind = D.between(0, 11);
      if (Kind < 5 || (Kind == 5 && ListOdds == 0) || (Kind == 6 && TableOdds == 0) || (Kind == 7 && PictureOdds == 0) ||
          (Kind == 8 && EmptyOdds == 0)) {
        Html += paragraph_html(Words, D.between(With.WordsMin, With.WordsMax));
      } else if (Kind == 5 && D.one_in(5 - ListOdds)) {
        Html += list_html(Words, D.between(2, 7), D.between(3, With.ListWords), D.one_in(3));
      } else if (Kind == 6 && D.one_in(5 - TableOdds)) {
        const QString Title = D.one_in(TitleOdds + 1) ? QStringLiteral("Table %1.%2: Costs").arg(Section + 1).arg(Piece) : QString();
        Html += table_html(Words, D.between(3, 40), Title);
        // Two tables in a row now and then.
        if (D.one_in(4) && With.HasTablesInARow) Html += table_html(Words + 1, D.between(3, 12), QString());
      } else if (Kind == 7 && D.one_in(4 - PictureOdds)) {
        Html += With.Picture;
      } else if (Kind == 8 && D.one_in(4 - EmptyOdds)) {
        Html += QStringLiteral("<p></p>");
      } else if (Kind == 9) {
        Html += D.one_in(2) ? QStringLiteral("<h3>%1.%2 Activities</h3>").arg(Section + 1).arg(Piece)
                            : QStringLiteral("<p><b>Outputs of the year</b></p>");
      } else {
        Html += paragraph_html(Words, D.between(With.WordsMin, With.WordsMax));
      }
    }
  }
  return Html;
}

}  // namespace qz::shapes
