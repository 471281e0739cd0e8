#include "services/document/print_layout.h"

#include "models/proposal.h"
#include "services/document/print_emoji.h"
#include "utils/dates.h"
#include "utils/text.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <utility>
#include <vector>

// The header and footer strips of the printed page: the page numbers, the tokens of the strip
// texts, the texts of each strip and their painting.
namespace qz::print_layout {
namespace {

// (left, right) of a strip text: without a tab all of it on the left; with one, the part before
// the first tab on the left and the rest on the right, its further tabs turned into spaces.
std::pair<QString, QString> split_strip_text(const QString& Text) {
  const qsizetype Tab = Text.indexOf(QLatin1Char('\t'));
  if (Tab < 0) return {Text, QString()};
  return {text::strip(Text.left(Tab)), text::strip(Text.mid(Tab + 1).replace(QLatin1Char('\t'), QLatin1Char(' ')))};
}

// Replaces the tokens in order, each over the text as the earlier ones left it; the page tokens
// only when IsPaged. The date is read anew on every call.
QString resolve_tokens(const QString& Template, const Proposal& Record, bool IsPaged, int PageNumber, int PageCount) {
  std::vector<std::pair<QString, QString>> Tokens = {
      {QStringLiteral("{title}"), Record.Title},
      {QStringLiteral("{donor}"), Record.DonorName},
      {QStringLiteral("{date}"), dates::strftime(QDate::currentDate(), QStringLiteral("%d %B %Y"))},
  };
  if (IsPaged) {
    Tokens.emplace_back(QStringLiteral("{page}"), QString::number(PageNumber));
    Tokens.emplace_back(QStringLiteral("{pages}"), QString::number(PageCount));
  }
  QString Text = Template;
  for (const auto& [Token, Value] : Tokens) Text.replace(Token, Value);
  return text::strip(Text);
}

}  // namespace

std::optional<std::pair<int, int>> page_number_label(int PageIndex, int PageCount, int CoverPages) {
  if (PageIndex < CoverPages) return std::nullopt;
  return std::pair{PageIndex + 1 - CoverPages, std::max(PageCount - CoverPages, 1)};
}

QString resolve_header_footer_text(const QString& Template, const Proposal& Record, int PageNumber, int PageCount) {
  return resolve_tokens(Template, Record, true, PageNumber, PageCount);
}

QString resolve_static_tokens(const QString& Template, const Proposal& Record) {
  return resolve_tokens(Template, Record, false, 0, 0);
}

Proposal with_printable_strips(Proposal Record, const QFont& Font) {
  for (QString* Text : {&Record.HeaderText, &Record.FooterText})
    *Text = print_emoji::remove_unprintable_emoji(resolve_static_tokens(*Text, Record), Font);
  return Record;
}

std::pair<QString, QString> header_strip_text(const Proposal* Record, int PageNumber, int PageCount) {
  if (Record == nullptr) return {};
  return split_strip_text(resolve_header_footer_text(Record->HeaderText, *Record, PageNumber, PageCount));
}

FooterStripText footer_strip_text(const Proposal* Record, int PageNumber, int PageCount) {
  const QString Footer =
      Record == nullptr ? QString() : resolve_header_footer_text(Record->FooterText, *Record, PageNumber, PageCount);
  const bool IsNumbered = Record == nullptr || Record->ShowPageNumbers;
  const QString PageText = IsNumbered ? QString::fromLatin1(PAGE_NUMBER_TEMPLATE)
                                            .replace(QStringLiteral("{pages}"), QString::number(PageCount))
                                            .replace(QStringLiteral("{page}"), QString::number(PageNumber))
                                      : QString();
  if (Footer.isEmpty()) return {QString(), PageText, QString()};
  const auto [Left, Right] = split_strip_text(Footer);
  return {Left, QString(), PageText.isEmpty() ? Right : PageText};
}

// ---- Strip painters.

QFont strip_font(const QPainter& Painter, const Proposal* Record) {
  // The editor paints its strips in the body face of the proposal's theme, whatever font the
  // interface uses: the printed strips take the same face, not the painter's default.
  QFont Font = Record != nullptr ? QFont(theme_for(*Record).BodyFontFamily).resolve(Painter.font()) : Painter.font();
  Font.setPointSizeF(HEADER_FOOTER_POINT_SIZE);
  Font.setBold(false);
  Font.setItalic(false);
  // Plain letters in the PDF's text, as in the body.
  Font.setLetterSpacing(QFont::PercentageSpacing, 100.0);
  return Font;
}

void draw_header(QPainter& Painter, const Proposal* Record, int PageNumber, int PageCount, double ContentWidth,
                 double HeaderHeight) {
  const auto [Left, Right] = header_strip_text(Record, PageNumber, PageCount);
  if (Left.isEmpty() && Right.isEmpty()) return;
  Painter.save();
  Painter.setFont(strip_font(Painter, Record));
  Painter.setPen(QColor(QLatin1String(FOOTER_COLOR)));
  const QRectF StripRect(0, 0, ContentWidth, 0.75 * HeaderHeight);
  Painter.drawText(StripRect, int(Qt::AlignLeft | Qt::AlignVCenter), Left);
  if (!Right.isEmpty()) Painter.drawText(StripRect, int(Qt::AlignRight | Qt::AlignVCenter), Right);
  Painter.setPen(QPen(QColor(QLatin1String(HEADER_FOOTER_RULE_COLOR)), std::max(0.02 * HeaderHeight, 1.0)));
  Painter.drawLine(QPointF(0, 0.85 * HeaderHeight), QPointF(ContentWidth, 0.85 * HeaderHeight));
  Painter.restore();
}

void draw_footer(QPainter& Painter, const Proposal* Record, int PageNumber, int PageCount, double ContentWidth,
                 double FooterTop, double FooterHeight) {
  const FooterStripText Texts = footer_strip_text(Record, PageNumber, PageCount);
  Painter.save();
  Painter.setFont(strip_font(Painter, Record));
  Painter.setPen(QPen(QColor(QLatin1String(HEADER_FOOTER_RULE_COLOR)), std::max(0.02 * FooterHeight, 1.0)));
  const double RuleY = FooterTop + 0.2 * FooterHeight;
  Painter.drawLine(QPointF(0, RuleY), QPointF(ContentWidth, RuleY));
  Painter.setPen(QColor(QLatin1String(FOOTER_COLOR)));
  const QRectF TextRect(0, FooterTop + 0.25 * FooterHeight, ContentWidth, 0.75 * FooterHeight);
  const std::pair<const QString*, Qt::Alignment> Slots[] = {
      {&Texts.Left, Qt::AlignLeft}, {&Texts.Centre, Qt::AlignHCenter}, {&Texts.Right, Qt::AlignRight}};
  for (const auto& [Text, Alignment] : Slots) {
    if (!Text->isEmpty()) Painter.drawText(TextRect, int(Alignment | Qt::AlignVCenter), *Text);
  }
  Painter.restore();
}

}  // namespace qz::print_layout
