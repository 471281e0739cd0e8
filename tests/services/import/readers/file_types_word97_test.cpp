/*
 * Tests that turn the contents of a binary .doc into headings, paragraphs, tables and page breaks,
 * first one stage at a time on text and bytes built in memory, then on whole files. The stages are
 * the piece table that says where the characters lie, the decoding of their bytes, the removal of
 * field codes, the splitting at control characters and the guessing of headings. Item lists are
 * compared as the text that show makes of them, so a failure prints both sides readably. The last
 * tests run the full reader over compound files written for the purpose and over corpus documents.
 */
#include "services/import/readers/file_types.h"

#include "services/import/file_fixtures.h"
#include "support/temp_dir.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <QDir>

namespace qz {
namespace {

using namespace import_file_types;
using detail::Piece;

ReadItem P(const char* Text) { return ReadItem::paragraph(QString::fromUtf8(Text)); }
ReadItem H(int Level, const char* Text) { return ReadItem::heading(Level, QString::fromUtf8(Text)); }
// Rows may differ in length: a table whose last row was cut off is expected with fewer cells
// there, and is not padded.
ReadItem T(std::vector<QStringList> Rows) { return ReadItem::table(std::move(Rows)); }
ReadItem B() { return ReadItem::page_break(); }

using test::show;

TEST(Word97FieldsTest, FieldCodesGoAndResultsStay) {
  // 0x13 opens a field, 0x14 parts its code from its result and 0x15 closes it. In the IF case the
  // inner result "2" lies in the outer field's code, so it goes, while "i" lies in the results of
  // both fields and stays. Marks outside any field are dropped alone and the words around them
  // kept. Some literals are split in two because a hex escape takes every hex digit after it:
  // "\x15B" would be one character.
  const struct {
    const char16_t* Text;
    const char16_t* Expected;
  } Cases[] = {
      {u"See \x13 HYPERLINK \"https://x.org\" \x14our site\x15.", u"See our site."},
      {u"Page \x13 PAGE \x14 3\x15", u"Page  3"},
      {u"A\x13 TOC \\o \x15" u"B", u"AB"},                      // no separator: nothing left
      {u"\x13 IF \x13 PAGE \x14" u"2\x15 \x14r\x13 X \x14i\x15\x15", u"ri"},  // results inside results only
      {u"\x14stray\x15 marks", u"stray marks"},
  };
  for (const auto& C : Cases) EXPECT_EQ(detail::strip_fields(QString::fromUtf16(C.Text)), QString::fromUtf16(C.Expected));
}

TEST(Word97SplitTest, TextBecomesParagraphsTablesAndBreaks) {
  // 0x07 ends a cell, and one more after the last cell ends the row. In the first case A and B set
  // the width to 2, the third mark closes the row, the fourth is an empty first cell, D fills the
  // second column, and the paragraph mark then ends the table. Empty paragraphs vanish, but each
  // form feed gives its own page break, so two in a row give two.
  const struct {
    const char16_t* Text;
    ReadItems Expected;
  } Cases[] = {
      // A two-column first row fixes the width; an empty first cell later still counts.
      {u"A\x07" u"B\x07\x07\x07" u"D\x07\x07\rAfter.", {T({{"A", "B"}, {"", "D"}}), P("After.")}},
      // An empty cell's mark right after a cell closes the first row early.
      {u"A\x07\x07" u"C\x07\x07\r", {T({{"A"}, {"C"}})}},
      // A paragraph mark in a later cell joins the cell's paragraphs with a space.
      {u"A\x07" u"B1\rB2\x07\x07\r", {T({{"A", "B1 B2"}})}},
      // Two paragraphs in a first-column cell split the table.
      {u"X\x07Y\x07\x07P1\rP2\x07Q\x07\x07\r", {T({{"X", "Y"}}), P("P1"), T({{"P2", "Q"}})}},
      {u"One.\fTwo.", {P("One."), B(), P("Two.")}},
      {u"One.\f\fTwo.", {P("One."), B(), B(), P("Two.")}},
      {u"  Spaced\x01 out\t\r\r\xA0\r", {P("Spaced out")}},
      {u"line\x0B" u"break non\x1E" u"breaking op\x1F" u"tional", {P("line break non-breaking optional")}},
  };
  for (const auto& C : Cases) {
    const ReadItems Got = detail::split_word97_text(QString::fromUtf16(C.Text));
    EXPECT_EQ(show(Got), show(C.Expected)) << QString::fromUtf16(C.Text).toStdString();
  }
}

// A row that never reached the table's width was dropped at the end, or carried on past the
// paragraph mark that emitted its table, so that every later paragraph ran into one cell.
TEST(Word97SplitTest, ARowStillOpenWhenItsTableEndsIsItsLastRow) {
  // C is the first cell of a row two wide, so the mark after it counts as an empty second cell and
  // not as the row's end. The paragraph mark then arrives with the row still open, and the row is
  // kept as C and an empty cell.
  EXPECT_EQ(show(detail::split_word97_text(QString::fromUtf16(u"A\x07" u"B\x07\x07" u"C\x07\x07\rAfter one.\rAfter two."))),
            show({T({{"A", "B"}, {"C", ""}}), P("After one."), P("After two.")}));
  // Here the text itself ends inside the row, without a paragraph mark, and the single cell K is
  // still kept.
  EXPECT_EQ(show(detail::split_word97_text(QString::fromUtf16(u"A\x07" u"B\x07\x07K\x07"))), show({T({{"A", "B"}, {"K"}})}));
  // A row of empty cells only adds nothing.
  EXPECT_EQ(show(detail::split_word97_text(QString::fromUtf16(u"A\x07" u"B\x07\x07\x07\rNext."))),
            show({T({{"A", "B"}}), P("Next.")}));
}

TEST(Word97HeadingsTest, ShortLinesBeforeLongerTextBecomeHeadings) {
  const QString Long = QStringLiteral("This paragraph has quite a few words in it, more than enough words.");
  // These two sit on either side of the limit: eight words after an unnumbered line make it a
  // heading, seven do not.
  const QString Eight = QStringLiteral("one two three four five six seven eight");
  const QString Seven = QStringLiteral("one two three four five six seven");
  const struct {
    ReadItems Input;
    ReadItems Expected;
  } Cases[] = {
      {{P("3.1 Objectives"), ReadItem::paragraph(Long)}, {H(2, "3.1 Objectives"), ReadItem::paragraph(Long)}},
      {{P("2. Background"), P("Short.")}, {H(1, "2. Background"), P("Short.")}},
      {{P("1.2.3.4 Staff")}, {H(4, "1.2.3.4 Staff")}},
      {{P("12 months"), ReadItem::paragraph(Long)}, {H(1, "12 months"), ReadItem::paragraph(Long)}},
      {{P("2019 report"), P("Short text here.")}, {P("2019 report"), P("Short text here.")}},
      {{P("Objectives"), ReadItem::paragraph(Eight)}, {H(1, "Objectives"), ReadItem::paragraph(Eight)}},
      {{P("Objectives"), ReadItem::paragraph(Seven)}, {P("Objectives"), ReadItem::paragraph(Seven)}},
      {{P("Budget:"), ReadItem::paragraph(Long)}, {H(1, "Budget:"), ReadItem::paragraph(Long)}},
      {{P("Costs,"), ReadItem::paragraph(Long)}, {P("Costs,"), ReadItem::paragraph(Long)}},
      {{P("Costs;"), ReadItem::paragraph(Long)}, {P("Costs;"), ReadItem::paragraph(Long)}},
      {{P("Closing words")}, {P("Closing words")}},
      {{P("Staff"), B(), T({{"a"}})}, {H(1, "Staff"), B(), T({{"a"}})}},
      // The next text is the next paragraph's own, whether or not it becomes a heading itself.
      {{P("Plan"), P("Aims"), ReadItem::paragraph(Long)}, {P("Plan"), H(1, "Aims"), ReadItem::paragraph(Long)}},
  };
  for (const auto& C : Cases) EXPECT_EQ(show(guess_headings(C.Input)), show(C.Expected)) << show(C.Input);
}

TEST(Word97PieceTableTest, ClxParsesWithOrWithoutPropertyLists) {
  const std::vector<test::TestPiece> Pieces{{QStringLiteral("abc"), true}, {QStringLiteral("de"), false}};
  const std::vector<Piece> Plain = detail::parse_clx(test::make_clx(Pieces, {1024, 2000}));
  // Each piece is its first character, the character after its last, its byte offset and whether
  // it has one byte per character. "abc" is thus 0 to 3 from byte 1024, and "de" 3 to 5 from byte
  // 2000. In the stored offset of an 8-bit piece, bit 30 is the flag and the rest is twice the
  // byte position, hence 0x800 for 0x400.
  const std::vector<Piece> Expected{{0, 3, 1024, true}, {3, 5, 2000, false}};
  EXPECT_EQ(Plain, Expected);  // 0x40000800 reads from byte 0x400
  EXPECT_EQ(detail::parse_clx(test::make_clx(Pieces, {1024, 2000}, 2)), Expected);
  EXPECT_TRUE(detail::parse_clx(QByteArray::fromHex("0103000000")).empty());      // no piece table
  EXPECT_TRUE(detail::parse_clx(QByteArray::fromHex("0203000000aabbcc")).empty());  // lcb < 4: no pieces
  EXPECT_TRUE(detail::parse_clx(QByteArray::fromHex("01FFFF")).empty());           // negative property size
  // The piece table claims 16 bytes and only three follow. Unlike the malformed input above, which
  // yields no pieces, a piece table cut short is an error, as is a length field cut short in the
  // next line.
  EXPECT_THROW(detail::parse_clx(QByteArray::fromHex("0210000000000000")), Word97FormatError);
  EXPECT_THROW(detail::parse_clx(QByteArray::fromHex("0201")), Word97FormatError);
}

TEST(Word97PieceTableTest, TextStopsAtTheMainStoryAndDecodesBothWidths) {
  // The main story is 9 characters long: six from the first piece and three from the second, so
  // the text ends after the paragraph mark and "footnote" is left out although it shares that
  // piece.
  const test::TestWord97 Two = test::make_word97(
      {{QStringLiteral("Caf\u00E9 \u20AC"), true}, {QStringLiteral("\u0416\u4E2D\rfootnote"), false}}, 0, 9);
  QByteArray Doc = Two.WordDocument;
  // The euro sign is byte 0x80 in the 8-bit piece.
  const QString Text = detail::word97_text_from_streams(Doc, Two.Table);
  EXPECT_EQ(Text, QStringLiteral("Caf\u00E9 \u20AC\u0416\u4E2D\r"));

  const test::TestWord97 Empty = test::make_word97({}, 0, 0);
  EXPECT_EQ(detail::word97_text_from_streams(Empty.WordDocument, {}), QString());
  QByteArray Fallback = Empty.WordDocument + QByteArray("Old text\x81");
  // With no pieces, the text is read as 8-bit from the offset at byte 24 of the header, for the
  // length at byte 76. The nine appended bytes start at 1024, and the last, 0x81, has no character
  // in the code page.
  test::put32(Fallback, 24, 1024);
  test::put32(Fallback, 76, 9);
  EXPECT_EQ(detail::word97_text_from_streams(Fallback, {}), QStringLiteral("Old text\uFFFD"));

  const test::TestWord97 Locked = test::make_word97({{QStringLiteral("x"), true}}, 0x0100);
  // The message is what the user reads, so it is checked too, which EXPECT_THROW alone could not
  // do.
  try {
    detail::word97_text_from_streams(Locked.WordDocument, Locked.Table);
    ADD_FAILURE() << "no error";
  } catch (const ImportFileError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("This .doc file is password-protected. Save an unprotected copy and import that."));
  }
  EXPECT_THROW(detail::word97_text_from_streams(QByteArray(100, '\0'), {}), Word97FormatError);
}

TEST(Word97DecodeTest, UndecodableBytesBecomeReplacementCharacters) {
  EXPECT_EQ(detail::decode_cp1252("\x80\x81\x8D\x8F\x90\x9D\x9F\xE9", 8), QStringLiteral("\u20AC\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\u0178\u00E9"));
  // The lengths are passed because the bytes include zeros. D83D and DE00 form a surrogate pair
  // and become one character; in the next line each half stands alone and is replaced, and so is
  // the odd seventh byte.
  EXPECT_EQ(detail::decode_utf16le("A\0\x3D\xD8\x00\xDE", 6), QStringLiteral("A\U0001F600"));
  EXPECT_EQ(detail::decode_utf16le("\x3D\xD8" "B\0\x00\xDE" "C", 7), QStringLiteral("\uFFFDB\uFFFD\uFFFD"));
}

class Word97FileTest : public test::TempDirTest {};

TEST_F(Word97FileTest, TheFlagWordChoosesTheTableStreamAndRefusesEncryption) {
  const test::TestWord97 Zero = test::make_word97({{QStringLiteral("From zero.\r"), true}});
  // Bit 0x0200 of the flag word selects 1Table; without it the reader takes 0Table. Both files
  // carry both streams.
  const test::TestWord97 One = test::make_word97({{QStringLiteral("From one.\r"), true}}, 0x0200);
  const QString ZeroPath = path(QStringLiteral("zero.doc"));
  test::write_compound_file(ZeroPath, {{"WordDocument", Zero.WordDocument}, {"0Table", Zero.Table}, {"1Table", One.Table}});
  const QString OnePath = path(QStringLiteral("one.doc"));
  test::write_compound_file(OnePath, {{"WordDocument", One.WordDocument}, {"0Table", Zero.Table}, {"1Table", One.Table}});
  EXPECT_EQ(show(read_word97_items(ZeroPath)), "p:From zero.");
  EXPECT_EQ(show(read_word97_items(OnePath)), "p:From one.");
  EXPECT_EQ(detect_file_kind(OnePath), KIND_DOC);

  const test::TestWord97 Locked = test::make_word97({{QStringLiteral("x"), true}}, 0x0100);
  const QString LockedPath = path(QStringLiteral("locked.doc"));
  // No table stream is written, and a missing one alone leads to the fallback read, so the refusal
  // has to come from the encryption bit 0x0100.
  test::write_compound_file(LockedPath, {{"WordDocument", Locked.WordDocument}});
  EXPECT_THROW(read_word97_items(LockedPath), ImportFileError);

  // A missing table stream is the fallback read from fcMin.
  QByteArray Plain = test::make_word97({}, 0, 5).WordDocument + QByteArray("Plain");
  test::put32(Plain, 24, 1024);
  const QString PlainPath = path(QStringLiteral("plain.doc"));
  test::write_compound_file(PlainPath, {{"WordDocument", Plain}});
  EXPECT_EQ(read_word97_text(PlainPath), QStringLiteral("Plain"));

  // A file that is no compound file and a compound file without a WordDocument stream end in the
  // same error.
  EXPECT_THROW(read_word97_items(write_file(QStringLiteral("not.doc"), "plain text")), Word97FormatError);
  const QString NoWord = path(QStringLiteral("sheet.xls"));
  test::write_compound_file(NoWord, {{"Workbook", QByteArray(600, 'x')}});
  EXPECT_THROW(read_word97_items(NoWord), Word97FormatError);
  EXPECT_EQ(detect_file_kind(NoWord), KIND_UNKNOWN);
}

// Counts words in paragraphs and headings only, since a table's text is in its rows. An empty list
// gives 0.
qint64 longest_paragraph(const ReadItems& Items) {
  qint64 Most = 0;
  for (const ReadItem& I : Items)
    if (I.Kind == u"p" || I.Kind == u"h") Most = std::max<qint64>(Most, text::split(I.Text).size());
  return Most;
}

TEST(Word97CorpusTest, EveryCorpusDocReadsOrFailsWithItsOwnError) {
  enum Outcome { Read, Password, NotWord97 };
  const struct {
    const char* Name;
    Outcome Expected;
  } Cases[] = {
      {"poi_53379_application-guidance.doc", Read}, {"poi_64132_edital-pt.doc", Read},
      {"poi_Fuzzed.doc", Read},                     {"poi_Lists.doc", Read},
      {"poi_PasswordProtected.doc", Password},      {"poi_ThreeColHeadFoot.doc", Read},
      {"poi_Word95.doc", Read},                     {"poi_parentinvguid_us-ed-title-I-guidance.doc", Read},
      {"poi_table-merges.doc", Read},               {"tika_testWORDML_tableInsideParagraph.doc", NotWord97},
      {"tika_testWordPerfect_42.doc", NotWord97},
  };
  for (const auto& C : Cases) {
    const QString Path = test::corpus_path(QStringLiteral("doc/") + QString::fromLatin1(C.Name));
    SCOPED_TRACE(C.Name);
    // Each way out of this block checks the expected outcome, so a file that reads when it should
    // be refused fails as well. An exception of another type is not caught here and fails the
    // test.
    try {
      const ReadItems Items = read_word97_items(Path);
      EXPECT_EQ(C.Expected, Read);
      // The reader's promise: no empty paragraph, none with control characters.
      for (const ReadItem& I : Items) {
        if (I.Kind != u"p") continue;
        EXPECT_FALSE(I.Text.isEmpty());
        // A leftover cell mark (0x07) or field mark (0x13 to 0x15) would be caught here; tab and
        // newline are the only control characters below 0x20 let through.
        for (const QChar Ch : I.Text) EXPECT_TRUE(Ch.unicode() >= 0x20 || Ch == u'\t' || Ch == u'\n');
      }
    } catch (const ImportFileError&) {
      // This handler comes first and stands for the password case alone, which works only while
      // Word97FormatError does not derive from ImportFileError.
      EXPECT_EQ(C.Expected, Password);
    } catch (const Word97FormatError&) {
      EXPECT_EQ(C.Expected, NotWord97);
    }
  }
}

TEST(Word97CorpusTest, TablesKeepTheirLastRowAndParagraphsStaySeparate) {
  const ReadItems Merges = read_word97_items(test::corpus_path(QStringLiteral("doc/poi_table-merges.doc")));
  bool HasK = false;
  for (const ReadItem& I : Merges)
    for (const QStringList& Row : I.Rows) HasK = HasK || Row.contains(QStringLiteral("K"));
  EXPECT_TRUE(HasK) << show(Merges);

  const ReadItems Guide = read_word97_items(test::corpus_path(QStringLiteral("doc/poi_parentinvguid_us-ed-title-I-guidance.doc")));
  // The two limits work together: paragraphs run into one would pass 400 words, while a reader
  // that lost text would satisfy this limit and fall short of the 15000 words in all.
  EXPECT_LT(longest_paragraph(Guide), 400);
  EXPECT_GT(items_word_count(Guide), 15000);
}

}  // namespace
}  // namespace qz
