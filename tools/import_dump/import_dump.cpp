#include "import_dump.h"

#include "errors.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace qz::import_dump {
namespace {

using json_text::Json;

Json text(const QString& Value) { return Value.toStdString(); }

Json texts(const QStringList& Values) {
  Json List = Json::array();
  for (const QString& V : Values) List.push_back(text(V));
  return List;
}

template <typename T>
Json optional(const std::optional<T>& Value) {
  return Value ? Json(*Value) : Json(nullptr);
}

Json text_pairs(const std::vector<std::pair<QString, QString>>& Pairs) {
  Json List = Json::array();
  for (const auto& [A, B] : Pairs) List.push_back(Json::array({text(A), text(B)}));
  return List;
}

Json block_json(const proposal_import::Block& B) {
  Json Rows = Json::array();
  for (const QStringList& Row : B.Rows) Rows.push_back(texts(Row));
  Json Images = Json::array();
  for (const auto& [Uri, Width] : B.Images) Images.push_back(Json::array({text(Uri), Width}));
  Json Sizes = Json::array();
  for (const auto& [Index, Width, Height] : B.ImageSizes) Sizes.push_back(Json::array({Index, Width, Height}));
  return Json{{"Kind", text(B.Kind)},
              {"Html", text(B.Html)},
              {"PlainText", text(B.PlainText)},
              {"Level", B.Level},
              {"Rows", Rows},
              {"HasHeaderRow", B.HasHeaderRow},
              {"ColumnWidths", B.ColumnWidths},
              {"ColumnAligns", texts(B.ColumnAligns)},
              {"ImageUri", text(B.ImageUri)},
              {"ImageWidthPx", B.ImageWidthPx},
              {"Images", Images},
              {"TableStyle", text(B.TableStyle)},
              {"ColumnKey", text(B.ColumnKey)},
              {"RuleColor", text(B.RuleColor)},
              {"RuleThicknessPx", B.RuleThicknessPx},
              {"RuleWidthPercent", B.RuleWidthPercent},
              {"PageBreakBefore", B.PageBreakBefore},
              {"Style", text(B.Style)},
              {"Align", text(B.Align)},
              {"SourcePage", B.SourcePage},
              {"IsItalic", B.IsItalic},
              {"LineHeight", B.LineHeight},
              {"SpaceBeforePt", B.SpaceBeforePt},
              {"SpaceAfterPt", B.SpaceAfterPt},
              {"ImageHeightPx", B.ImageHeightPx},
              {"ImageSizes", Sizes},
              {"IsFormField", B.IsFormField}};
}

Json form_field_json(const proposal_import::FormField& F) {
  return Json{{"Name", text(F.Name)},           {"Label", text(F.Label)},   {"Value", text(F.Value)},
              {"Placeholder", text(F.Placeholder)}, {"MaxLength", F.MaxLength}, {"Kind", text(F.Kind)},
              {"Source", text(F.Source)}};
}

double cm_to_px(double Cm) { return Cm / 2.54 * PAGE_DPI; }
double mm_to_px(double Mm) { return Mm / 25.4 * PAGE_DPI; }

}  // namespace

Json result_json(const ImportedProposal& R) {
  Json Blocks = Json::array();
  for (const auto& B : R.Blocks) Blocks.push_back(block_json(B));
  Json Fields = Json::array();
  for (const auto& F : R.FormFields) Fields.push_back(form_field_json(F));
  return Json{{"Title", text(R.Title)},
              {"ContentHtml", text(R.ContentHtml)},
              {"SourceFileName", text(R.SourceFileName)},
              {"HeadingTexts", texts(R.HeadingTexts)},
              {"RecognizedSectionNames", texts(R.RecognizedSectionNames)},
              {"ParagraphCount", R.ParagraphCount},
              {"TableCount", R.TableCount},
              {"ImageCount", R.ImageCount},
              {"WordCount", R.WordCount},
              {"Warnings", texts(R.Warnings)},
              {"HeaderText", text(R.HeaderText)},
              {"FooterText", text(R.FooterText)},
              {"ShowPageNumbers", optional(R.ShowPageNumbers)},
              {"MarginTopCm", optional(R.MarginTopCm)},
              {"MarginBottomCm", optional(R.MarginBottomCm)},
              {"MarginLeftCm", optional(R.MarginLeftCm)},
              {"MarginRightCm", optional(R.MarginRightCm)},
              {"PreserveSourceFormatting", R.PreserveSourceFormatting},
              {"EmbeddedFontFamilies", text_pairs(R.EmbeddedFontFamilies)},
              {"EmbeddedFontSamples", text_pairs(R.EmbeddedFontSamples)},
              {"Blocks", Blocks},
              {"SourcePageCount", R.SourcePageCount},
              {"FileKind", text(R.FileKind)},
              {"ConverterName", text(R.ConverterName)},
              {"FormFields", Fields},
              {"ReadablePath", text(R.ReadablePath)},
              {"SummaryText", text(R.summary_text())}};
}

int render_pages(const ImportedProposal& Result, const QString& Dir) {
  if (!QDir().mkpath(Dir))
    throw OsError(QStringLiteral("Could not create the folder ") + Dir + QStringLiteral(" for the pages. Choose another folder."));
  const double Top = cm_to_px(Result.MarginTopCm.value_or(DEFAULT_MARGIN_CM));
  const double Bottom = cm_to_px(Result.MarginBottomCm.value_or(DEFAULT_MARGIN_CM));
  const double Left = cm_to_px(Result.MarginLeftCm.value_or(DEFAULT_MARGIN_CM));
  const double Right = cm_to_px(Result.MarginRightCm.value_or(DEFAULT_MARGIN_CM));
  const QSize Page(int(std::lround(mm_to_px(A4_WIDTH_MM))), int(std::lround(mm_to_px(A4_HEIGHT_MM))));
  const QSizeF Content(Page.width() - Left - Right, Page.height() - Top - Bottom);

  QTextDocument Document;
  Document.setDocumentMargin(0);
  Document.setHtml(Result.ContentHtml);
  Document.setPageSize(Content);
  const int Pages = std::max(1, Document.pageCount());
  for (int Index = 0; Index < Pages; ++Index) {
    QImage Image(Page, QImage::Format_RGB32);
    Image.fill(Qt::white);
    {
      QPainter Painter(&Image);
      Painter.setRenderHint(QPainter::Antialiasing);
      Painter.setRenderHint(QPainter::TextAntialiasing);
      Painter.translate(Left, Top - Index * Content.height());
      Document.drawContents(&Painter, QRectF(QPointF(0, Index * Content.height()), Content));
    }
    const QString File = QDir(Dir).filePath(QStringLiteral("page-%1.png").arg(Index + 1, 3, 10, QChar(u'0')));
    if (!Image.save(File, "PNG"))
      throw OsError(QStringLiteral("Could not write the page picture ") + File + QStringLiteral(". Check the folder is writable."));
  }
  return Pages;
}

int run(const QStringList& Arguments, QTextStream& Out, QTextStream& Err) {
  QString File;
  QString PagesDir;
  bool IsBad = false;
  for (qsizetype I = 0; I < Arguments.size(); ++I) {
    if (Arguments[I] == QLatin1String("--pages")) {
      if (I + 1 >= Arguments.size()) IsBad = true;
      else PagesDir = Arguments[++I];
    } else if (File.isEmpty()) {
      File = Arguments[I];
    } else {
      IsBad = true;
    }
  }
  if (IsBad || File.isEmpty()) {
    Err << "usage: import_dump FILE [--pages DIR]\n";
    Err.flush();
    return 2;
  }
  try {
    const ImportedProposal Result = import_proposal_document(File);
    Out << json_text::dumps_q(result_json(Result), json_text::Layout::indented(2).with_ensure_ascii(false)) << "\n";
    Out.flush();
    if (!PagesDir.isEmpty()) {
      const int Count = render_pages(Result, PagesDir);
      Err << Count << " page(s) written to " << PagesDir << "\n";
    }
  } catch (const Error& E) {
    Err << E.message() << "\n";
    Err.flush();
    return 1;
  }
  Err.flush();
  return 0;
}

}  // namespace qz::import_dump
