/*
 * Turns a Word 97 compound file into a list of read items in stages, each a function that takes
 * the previous one's result. The WordDocument stream gives the flags, offsets and characters, and
 * a second stream gives the piece table saying where the runs of text lie. The joined text still
 * carries Word's control marks, which later stages use to find fields, cells, paragraphs and
 * pages. Fields must be stripped before splitting, because the splitter's cleaning deletes the
 * field marks and would leave the field codes behind as text.
 */
#include "services/import/readers/file_types.h"

#include "core/background_task.h"

#include "services/import/readers/file_types_ole.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QtEndian>

#include <algorithm>

// The built-in reader of Word 97-2003 binary documents: the main text through the piece table,
// field codes dropped (their results kept), then paragraphs, table rows and cells, page breaks and
// guessed headings. Formatting, pictures, notes, headers and footers are not read.
namespace qz::import_file_types {
namespace {

constexpr char16_t FIELD_BEGIN = 0x13;
constexpr char16_t FIELD_SEPARATE = 0x14;
constexpr char16_t FIELD_END = 0x15;
constexpr char16_t CELL_MARK = 0x07;
constexpr quint16 F_ENCRYPTED = 0x0100;
constexpr quint16 F_WHICH_TBL_STM = 0x0200;

QString password_message() {
  return QStringLiteral("This .doc file is password-protected. Save an unprotected copy and import that.");
}

// Every read of the file's structures goes through these: a field past the end of its bytes is
// a damaged file, never a read outside the buffer.
void need(const QByteArray& Bytes, qint64 Offset, qint64 Width, const char* What) {
  // Offset and Width are 64-bit, so sums built from the file's 32-bit fields cannot wrap past this
  // test.
  if (Offset < 0 || Offset + Width > Bytes.size())
    throw Word97FormatError(QStringLiteral("This .doc file is damaged: its %1 lies outside the file. Open it in Word or "
                                           "LibreOffice, save it again, and import that copy.")
                                .arg(QLatin1String(What)));
}
quint16 u16(const QByteArray& B, qint64 Offset, const char* What) {
  need(B, Offset, 2, What);
  return qFromLittleEndian<quint16>(B.constData() + Offset);
}
qint16 s16(const QByteArray& B, qint64 Offset, const char* What) {
  need(B, Offset, 2, What);
  return qFromLittleEndian<qint16>(B.constData() + Offset);
}
quint32 u32(const QByteArray& B, qint64 Offset, const char* What) {
  need(B, Offset, 4, What);
  return qFromLittleEndian<quint32>(B.constData() + Offset);
}
qint32 s32(const QByteArray& B, qint64 Offset, const char* What) {
  need(B, Offset, 4, What);
  return qFromLittleEndian<qint32>(B.constData() + Offset);
}

// The bytes [Start, Start + Length) of Bytes, clipped to it.
QByteArray clipped(const QByteArray& Bytes, qint64 Start, qint64 Length) {
  // Unlike need, this never raises: a range partly or wholly outside the bytes comes back short or
  // empty, so a truncated file still yields the text it has.
  if (Start < 0 || Length <= 0 || Start >= Bytes.size()) return {};
  return Bytes.mid(qsizetype(Start), qsizetype(std::min<qint64>(Length, Bytes.size() - Start)));
}

const QRegularExpression& control_chars() {
  // 0x07 and 0x09 to 0x0D are left out of the class, so a tab within a paragraph survives.
  static const QRegularExpression Re = regex::make(QStringLiteral("[\\x{00}-\\x{06}\\x{08}\\x{0E}-\\x{1F}]"));
  return Re;
}

const QRegularExpression& numbered_heading() {
  // Takes one to four dotted groups of one or two digits, so "2.1 Scope" matches and "2024 report"
  // does not. The optional last dot stays outside the capture, which guess_headings relies on when
  // it counts dots.
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^") + regex::WS + QStringLiteral("*(\\d{1,2}(?:\\.\\d{1,2}){0,3})\\.?") + regex::WS +
                  QStringLiteral("+") + regex::NOT_WS);
  return Re;
}

// Stripping comes second, so that spaces hidden behind a control character at either end go too.
QString clean(const QString& Buffer) { return text::strip(regex::replace(control_chars(), Buffer, QString())); }

}  // namespace

namespace detail {

// Skips the property lists (tag 1) in front of the piece table (tag 2). An empty result means
// there is no usable table, and the caller then reads the text as one run.
std::vector<Piece> parse_clx(const QByteArray& Clx) {
  qint64 Offset = 0;
  while (Offset < Clx.size() && static_cast<unsigned char>(Clx.at(qsizetype(Offset))) == 1) {
    const qint16 CbGrpprl = s16(Clx, Offset + 1, "property list");
    // A negative size would step backwards forever; such a Clx has no usable piece table.
    if (CbGrpprl < 0) return {};
    // Three bytes are the tag and the 16-bit size; the list itself follows.
    Offset += 3 + qint64(CbGrpprl);
  }
  if (Offset >= Clx.size() || static_cast<unsigned char>(Clx.at(qsizetype(Offset))) != 2) return {};
  const qint64 Lcb = u32(Clx, Offset + 1, "piece table");
  const QByteArray Plc = clipped(Clx, Offset + 5, Lcb);
  // Floored division: a table of fewer than four bytes holds no pieces.
  const qint64 N = Lcb < 4 ? 0 : (Lcb - 4) / 12;
  std::vector<Piece> Pieces;
  // N comes from a length not yet checked against the bytes, so the reservation is capped; a
  // longer table still grows normally.
  Pieces.reserve(size_t(std::min<qint64>(N, 1 << 20)));
  if (N == 0) return Pieces;
  // The table is N + 1 four-byte positions followed by N eight-byte records. A length of 28 gives
  // N = 2: 12 bytes of positions, then 16 of records. Plc was clipped, so a length larger than the
  // real data fails here.
  need(Plc, 0, 4 * (N + 1) + 8 * N, "piece table");
  for (qint64 I = 0; I < N; ++I) {
    const qint64 Start = s32(Plc, 4 * I, "piece table");
    const qint64 End = s32(Plc, 4 * (I + 1), "piece table");
    const quint32 Value = u32(Plc, 4 * (N + 1) + 8 * I + 2, "piece table");
    const bool IsCompressed = (Value & 0x40000000u) != 0;
    qint64 Fc = qint64(Value & 0x3FFFFFFFu);
    // A compressed piece has one byte per character and stores its offset doubled: 0x40000800
    // means byte 0x400.
    if (IsCompressed) Fc /= 2;
    Pieces.push_back({Start, End, Fc, IsCompressed});
  }
  return Pieces;
}

QString word97_text_from_streams(const QByteArray& WordDocument, const QByteArray& Table) {
  const quint16 Flags = u16(WordDocument, 10, "file header");
  if (Flags & F_ENCRYPTED) throw ImportFileError(password_message());
  // The main text's length in characters. It becomes the Budget below, which ends the reading
  // before any characters that the pieces hold beyond the main text.
  const qint64 CcpText = s32(WordDocument, 76, "file header");
  const qint64 FcClx = u32(WordDocument, 418, "file header");
  const qint64 LcbClx = u32(WordDocument, 422, "file header");
  const std::vector<Piece> Pieces = parse_clx(clipped(Table, FcClx, LcbClx));
  if (Pieces.empty()) {
    if (CcpText <= 0) return {};
    const QByteArray Bytes = clipped(WordDocument, u32(WordDocument, 24, "file header"), CcpText);
    return decode_cp1252(Bytes.constData(), Bytes.size());
  }
  QString Out;
  qint64 Budget = CcpText;
  // Budget counts characters, not bytes: with 100 left, pieces of 80 and 50 characters give 80 and
  // 20.
  for (const Piece& P : Pieces) {
    if (Budget <= 0) break;
    background::throw_if_cancel_requested();
    // A piece that ends before it starts adds nothing.
    const qint64 Length = std::min<qint64>(std::max<qint64>(P.CpEnd - P.CpStart, 0), Budget);
    if (P.IsCompressed) {
      const QByteArray Bytes = clipped(WordDocument, P.Fc, Length);
      Out += decode_cp1252(Bytes.constData(), Bytes.size());
    } else {
      // Two bytes per character here, hence the doubled length.
      const QByteArray Bytes = clipped(WordDocument, P.Fc, 2 * Length);
      Out += decode_utf16le(Bytes.constData(), Bytes.size());
    }
    Budget -= Length;
  }
  return Out;
}

// InCode equals the number of false entries in Stack, and text is kept only at zero, so a result
// nested in another field's code is dropped as well. Begin, "PAGE", separate, "7", end gives "7".
// Separators and ends with no open field are ignored.
QString strip_fields(const QString& Text) {
  std::vector<bool> Stack;
  qsizetype InCode = 0;  // open fields whose separator has not come yet
  QString Out;
  Out.reserve(Text.size());
  for (const QChar C : Text) {
    switch (C.unicode()) {
      case FIELD_BEGIN:
        Stack.push_back(false);
        ++InCode;
        break;
      case FIELD_SEPARATE:
        if (!Stack.empty() && !Stack.back()) {
          Stack.back() = true;
          --InCode;
        }
        break;
      case FIELD_END:
        if (!Stack.empty()) {
          if (!Stack.back()) --InCode;
          Stack.pop_back();
        }
        break;
      default:
        if (InCode == 0) Out += C;
    }
  }
  return Out;
}

ReadItems split_word97_text(const QString& Source) {
  QString Text = Source;
  Text.replace(QChar(0x0B), QChar(u' '));
  // Must precede any call to clean, which would delete 0x1E and join the two halves of a
  // hyphenated word.
  Text.replace(QChar(0x1E), QChar(u'-'));
  Text.remove(QChar(0x1F));

  ReadItems Items;
  QStringList Row;
  std::vector<QStringList> Rows;
  QString Buffer;
  bool PreviousWasCellMark = false;
  qsizetype ExpectedColumns = 0;

  // A row still open when its table is emitted would otherwise be lost (its text gone) or carried
  // into the next table (later paragraphs merged into one cell); a row with any text becomes the
  // table's last row. A row of empty cells only is dropped.
  const auto close_open_row = [&] {
    if (Row.isEmpty()) return;
    const bool HasText = std::any_of(Row.cbegin(), Row.cend(), [](const QString& Cell) { return !Cell.isEmpty(); });
    if (HasText) Rows.push_back(Row);
    Row.clear();
  };
  const auto flush_table = [&] {
    if (!Rows.empty()) {
      Items.push_back(ReadItem::table(std::move(Rows)));
      // A moved-from vector has no guaranteed content, and Rows is used again for the next table.
      Rows = {};
    }
    ExpectedColumns = 0;
  };
  const auto add_paragraph = [&](const QString& Paragraph) {
    if (!Paragraph.isEmpty()) Items.push_back(ReadItem::paragraph(Paragraph));
  };

  for (const QChar C : Text) {
    switch (C.unicode()) {
      case CELL_MARK: {
        const QString Cell = clean(Buffer);
        Buffer.clear();
        // A second mark straight after a cell mark ends the row. "a", mark, "b", mark, mark gives
        // the row a, b and sets ExpectedColumns to 2. In later rows of that table a doubled mark
        // counts as an empty cell until the row has that many cells.
        if (PreviousWasCellMark && (ExpectedColumns == 0 || Row.size() >= ExpectedColumns)) {
          if (ExpectedColumns == 0) ExpectedColumns = Row.size();
          Rows.push_back(Row);
          Row.clear();
          PreviousWasCellMark = false;
        } else {
          Row.append(Cell);
          PreviousWasCellMark = true;
        }
        break;
      }
      case u'\r':
        // A paragraph end inside a cell, after the row's first cell, only parts words; the row
        // stays open.
        if (!PreviousWasCellMark && !Row.isEmpty()) {
          Buffer += QChar(u' ');
          break;
        }
        close_open_row();
        // The table goes out before the paragraph that ended it, which keeps document order.
        flush_table();
        add_paragraph(clean(Buffer));
        Buffer.clear();
        PreviousWasCellMark = false;
        break;
      case u'\f':
        flush_table();
        add_paragraph(clean(Buffer));
        Buffer.clear();
        Items.push_back(ReadItem::page_break());
        break;
      default:
        PreviousWasCellMark = false;
        Buffer += C;
    }
  }
  // Text after the last paragraph mark is kept too, placed after any table still open.
  const QString Last = clean(Buffer);
  close_open_row();
  flush_table();
  add_paragraph(Last);
  return Items;
}

}  // namespace detail

QString read_word97_text(const QString& FilePath) {
  ole::CompoundFile File = ole::CompoundFile::open(FilePath);
  const QByteArray WordDocument = File.read_stream(QStringLiteral("WordDocument"));
  const quint16 Flags = u16(WordDocument, 10, "file header");
  // Tested before the table stream is touched, so a protected file gets the password message
  // rather than one about damage.
  if (Flags & F_ENCRYPTED) throw ImportFileError(password_message());
  const QString TableName = (Flags & F_WHICH_TBL_STM) ? QStringLiteral("1Table") : QStringLiteral("0Table");
  QByteArray Table;
  // A missing table stream leaves Table empty, which leads to the single-run reading.
  if (File.has_stream(TableName)) Table = File.read_stream(TableName);
  File.close();
  // 426 is the end of the last header field used, the four bytes at 422.
  need(WordDocument, 0, 426, "file header");
  return detail::word97_text_from_streams(WordDocument, Table);
}

ReadItems read_word97_items(const QString& FilePath) {
  return guess_headings(detail::split_word97_text(detail::strip_fields(read_word97_text(FilePath))));
}

ReadItems guess_headings(const ReadItems& Items) {
  // Stands for a table's text. Candidates have at most 10 words and need a follower of more than
  // Words + 6, so 20 words always suffice and a short line before a table becomes a heading.
  static const QString Placeholder = QStringLiteral("x ").repeated(20);
  ReadItems Out;
  Out.reserve(Items.size());
  for (size_t I = 0; I < Items.size(); ++I) {
    background::throw_if_cancel_requested();
    const ReadItem& Item = Items[I];
    if (Item.Kind != u"p") {
      Out.push_back(Item);
      continue;
    }
    const QString& Text = Item.Text;
    const qsizetype Words = text::split(Text).size();
    const QString Trimmed = text::rstrip(Text);
    const bool EndsLikeSentence = !Trimmed.isEmpty() && QStringView(u".!?;,").contains(Trimmed.back());
    // This comes before the number test, so "1. Open the file." stays a paragraph.
    if (Words > 10 || EndsLikeSentence) {
      Out.push_back(Item);
      continue;
    }
    QString Next;
    // Looks in Items, not Out, so earlier guesses do not affect later ones. With nothing
    // following, Next stays empty and only a number can make a heading.
    for (size_t J = I + 1; J < Items.size(); ++J) {
      if (Items[J].Kind == u"h" || Items[J].Kind == u"break") continue;
      if (Items[J].Kind == u"table") {
        Next = Placeholder;
        break;
      }
      Next = Items[J].Text;
      break;
    }
    const QRegularExpressionMatch M = numbered_heading().match(Text);
    if (M.hasMatch()) {
      // The level is the dots plus one: "2.1.3 Scope" gives 3, "1. Intro" gives 1.
      Out.push_back(ReadItem::heading(int(M.captured(1).count(QChar(u'.'))) + 1, Text));
    } else if (text::split(Next).size() > Words + 6) {
      Out.push_back(ReadItem::heading(1, Text));
    } else {
      Out.push_back(Item);
    }
  }
  return Out;
}

}  // namespace qz::import_file_types
