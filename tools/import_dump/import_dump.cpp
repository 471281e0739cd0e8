/*
 * Imports a document and writes the outcome in a form that can be read or compared: JSON, page
 * pictures, or the HTML of a new document built for a demo organisation. run reads the options and
 * takes one of three roads: canonical_json, build_for_demo, or result_json on a plain import.
 * canonical_json also starts from result_json and then swaps pictures for digests, so a field
 * added to result_json appears in both dumps. The two page renderers share draw_pages and differ
 * only in the HTML and margins they give it.
 */
#include "import_dump.h"

#include "errors.h"
#include "services/document/frames.h"
#include "services/import/readers/pdf_document.h"
#include "services/import/plan/section_map.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace qz::import_dump {
namespace {

using json_text::Json;

// toStdString encodes as UTF-8, the encoding write_line later puts out byte for byte.
Json text(const QString& Value) { return Value.toStdString(); }

// Starting from array() makes an empty list print as [] and not as null.
Json texts(const QStringList& Values) {
  Json List = Json::array();
  for (const QString& V : Values) List.push_back(text(V));
  return List;
}

// An unset value prints as null, which keeps a margin the source did not give apart from a margin
// of 0.
template <typename T>
Json optional(const std::optional<T>& Value) {
  return Value ? Json(*Value) : Json(nullptr);
}

// Pairs are written as two-item arrays, not as object members, so their order and any repeated
// first items survive.
Json text_pairs(const std::vector<std::pair<QString, QString>>& Pairs) {
  Json List = Json::array();
  for (const auto& [A, B] : Pairs) List.push_back(Json::array({text(A), text(B)}));
  return List;
}

// Copies the block field by field. A field of Block that is not listed here is absent from every
// JSON dump, so a change in it would go unnoticed in a comparison.
Json block_json(const proposal_import::Block& B) {
  Json Rows = Json::array();
  for (const QStringList& Row : B.Rows) Rows.push_back(texts(Row));
  Json Images = Json::array();
  for (const auto& [Uri, Width] : B.Images) Images.push_back(Json::array({text(Uri), Width}));
  Json Sizes = Json::array();
  // Each entry is index, width, height, for instance [0, 320, 200]; readers of the dump depend on
  // that order.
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

// An inch is 2.54 cm, so the default margin of 2.54 cm is exactly 96 pixels at PAGE_DPI.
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

namespace {

// Lays the HTML out once as a single document, then paints one page-high slice of it into each
// picture. The four margins are in pixels, so callers convert from centimetres first.
int draw_pages(const QString& Html, double Top, double Bottom, double Left, double Right, const QString& Dir) {
  // mkpath also succeeds for a folder that exists. Pages of an earlier run are overwritten by
  // number, and higher-numbered ones stay in the folder.
  if (!QDir().mkpath(Dir))
    throw OsError(QStringLiteral("Could not create the folder ") + Dir + QStringLiteral(" for the pages. Choose another folder."));
  // 210 mm is 793.70 pixels and 297 mm is 1122.52, so a page picture is 794 by 1123. With 96-pixel
  // margins the content area is 602 by 931.
  const QSize Page(int(std::lround(mm_to_px(A4_WIDTH_MM))), int(std::lround(mm_to_px(A4_HEIGHT_MM))));
  const QSizeF Content(Page.width() - Left - Right, Page.height() - Top - Bottom);

  QTextDocument Document;
  // The margins are already taken off Content; the document's own default margin would narrow the
  // text a second time.
  Document.setDocumentMargin(0);
  Document.setHtml(Html);
  // The page height set here decides where the text breaks, so it has to be set before the pages
  // are counted.
  Document.setPageSize(Content);
  const int Pages = std::max(1, Document.pageCount());
  for (int Index = 0; Index < Pages; ++Index) {
    QImage Image(Page, QImage::Format_RGB32);
    Image.fill(Qt::white);
    {
      // The inner block ends the painter before the image is saved.
      QPainter Painter(&Image);
      Painter.setRenderHint(QPainter::Antialiasing);
      Painter.setRenderHint(QPainter::TextAntialiasing);
      // Slice Index begins at Index * Content.height() in the document, so it is moved up by that
      // much and down by the top margin. With a height of 931 and a top margin of 96, the second
      // page shifts by 96 - 931 = -835. The rectangle given to drawContents clips away the
      // neighbouring pages.
      Painter.translate(Left, Top - Index * Content.height());
      Document.drawContents(&Painter, QRectF(QPointF(0, Index * Content.height()), Content));
    }
    // Index 0 becomes page-001.png; the padding to three digits keeps name order equal to page
    // order up to page 999.
    const QString File = QDir(Dir).filePath(QStringLiteral("page-%1.png").arg(Index + 1, 3, 10, QChar(u'0')));
    if (!Image.save(File, "PNG"))
      throw OsError(QStringLiteral("Could not write the page picture ") + File + QStringLiteral(". Check the folder is writable."));
  }
  return Pages;
}

}  // namespace

// Each side falls back on its own, and only when it is unset: a margin of 0 from the source is
// kept.
int render_pages(const ImportedProposal& Result, const QString& Dir) {
  return draw_pages(Result.ContentHtml, cm_to_px(Result.MarginTopCm.value_or(DEFAULT_MARGIN_CM)),
                    cm_to_px(Result.MarginBottomCm.value_or(DEFAULT_MARGIN_CM)),
                    cm_to_px(Result.MarginLeftCm.value_or(DEFAULT_MARGIN_CM)),
                    cm_to_px(Result.MarginRightCm.value_or(DEFAULT_MARGIN_CM)), Dir);
}

int render_html_pages(const QString& Html, const QString& Dir) {
  const double Margin = cm_to_px(DEFAULT_MARGIN_CM);
  return draw_pages(Html, Margin, Margin, Margin, Margin, Dir);
}

// The values are fixed, so two builds of one file on one date differ only through the kind asked
// for or the code.
DemoOrganisation demo_organisation() {
  DemoOrganisation Demo;
  NGOProfile& P = Demo.Profile;
  P.NGOName = QStringLiteral("River Valley Trust");
  P.RegistrationType = QStringLiteral("Trust");
  P.RegistrationNumber = QStringLiteral("JH/2004/117");
  P.EstablishedYear = QStringLiteral("2004");
  P.State = QStringLiteral("Jharkhand");
  P.Districts = {QStringLiteral("Ranchi"), QStringLiteral("Khunti")};
  P.Address = QStringLiteral("Main Road, Ranchi 834001");
  P.Email = QStringLiteral("office@rivervalley.org");
  P.Phone = QStringLiteral("+91 651 220 0000");
  P.Website = QStringLiteral("rivervalley.org");
  P.Mission = QStringLiteral("To keep every girl in the river valley in school until she finishes class twelve.");
  P.FocusAreas = {QStringLiteral("Education"), QStringLiteral("Health")};
  P.TeamMembers = {TeamMember{QStringLiteral("Meera Oraon"), QStringLiteral("Executive Director")},
                   TeamMember{QStringLiteral("Anil Munda"), QStringLiteral("Programme Manager")}};
  P.LegalCertificates = {LegalCertificate{QStringLiteral("PAN"), QStringLiteral("AAATR1234F"), std::nullopt, false, QString()},
                         LegalCertificate{QStringLiteral("12A"), QString(), std::nullopt, true, QString()}};
  P.AuditReports = {AuditReport{QStringLiteral("2023-24")}, AuditReport{QStringLiteral("2024-25")}};
  P.ImpactMetrics = {ImpactMetric{QStringLiteral("girls enrolled"), QStringLiteral("4,200")}};
  Demo.Call.Title = QStringLiteral("Girls' Secondary Education Fund 2026");
  Demo.Call.DonorName = QStringLiteral("Northbridge Foundation");
  Demo.Call.MaxFunding = QStringLiteral("INR 50,00,000");
  Demo.Call.RequiredDocuments = {QStringLiteral("PAN card"), QStringLiteral("Audited accounts")};
  Demo.Budget.TotalAmount = Money::from_double(5000000);
  // The lines add up to the total, 3,000,000 + 2,000,000 = 5,000,000, and their shares to 60 + 40
  // = 100 percent. Change them together.
  for (const auto& [Name, Amount, Percent] : {std::tuple{"Programme staff", 3000000.0, 60.0}, std::tuple{"Learning materials", 2000000.0, 40.0}}) {
    ProposalBudgetLine Line;
    Line.Name = QString::fromLatin1(Name);
    Line.Amount = Money::from_double(Amount);
    Line.Percent = Percent;
    Demo.Budget.Lines.push_back(make_line(Line));
  }
  return Demo;
}

PreparedImport build_for_demo(const QString& File, const QString& AsKind, const QDate& Today) {
  const DemoOrganisation Demo = demo_organisation();
  // The analysis comes first because its classification supplies the kind when AsKind is empty.
  // The outline is built from the same profile, call and budget that prepare_import receives, so
  // both describe one organisation.
  ImportAnalysis Analysis = import_pipeline::analyse_import(File);
  const OrgOutline Org = build_org_outline(OrgContext{Demo.Profile, Demo.Call, Demo.Budget});
  const QString Kind = AsKind.isEmpty() ? Analysis.Classification.Kind : AsKind;
  return import_pipeline::prepare_import(Analysis, Kind, Org, Demo.Profile, Demo.Call, Demo.Budget,
                                         QStringLiteral("Girls in School"), Today, true, QString(), QString());
}

namespace {

// "picture WxH <sha256 of its pixels as 32-bit ARGB rows>", or the digest of the payload itself
// when it cannot be decoded.
QString picture_digest(const QString& Uri) {
  // The payload starts after the comma that ends the URI's header; without a comma indexOf gives
  // -1 and the whole text is decoded.
  const qsizetype Comma = Uri.indexOf(u',');
  const QByteArray Payload = QByteArray::fromBase64(Uri.mid(Comma + 1).toLatin1());
  QImage Image;
  if (!Image.loadFromData(Payload))
    return QStringLiteral("picture undecodable ") +
           QString::fromLatin1(QCryptographicHash::hash(Payload, QCryptographicHash::Sha256).toHex());
  // Decoders return different pixel formats. Converting to one format lets the same picture stored
  // as a palette image and as a full-colour image give the same digest.
  Image = Image.convertToFormat(QImage::Format_ARGB32);
  QCryptographicHash Hash(QCryptographicHash::Sha256);
  // Hashes exactly width * 4 bytes a row, the pixels alone. The size in the returned text tells
  // apart pictures whose bytes match but whose shapes differ, such as 2x8 and 4x4.
  for (int Y = 0; Y < Image.height(); ++Y)
    Hash.addData(QByteArrayView(reinterpret_cast<const char*>(Image.constScanLine(Y)), qsizetype(Image.width()) * 4));
  return QStringLiteral("picture %1x%2 %3").arg(Image.width()).arg(Image.height()).arg(QString::fromLatin1(Hash.result().toHex()));
}

// Walks the JSON in place and swaps every picture URI inside a string for its digest; object keys
// are left alone. Seen maps a URI to its digest and is shared by the whole walk, so a picture
// found in several strings is decoded once.
void replace_pictures(Json& Value, QHash<QString, QString>& Seen) {
  static const QRegularExpression Uri(QStringLiteral("data:image/[A-Za-z0-9.+-]+;base64,[A-Za-z0-9+/=]*"));
  if (Value.is_string()) {
    const QString Text = QString::fromStdString(Value.get<std::string>());
    // A cheap test that spares strings without pictures the pattern search and the rebuild.
    if (!Text.contains(QLatin1String("data:image/"))) return;
    QString Out;
    qsizetype At = 0;
    for (QRegularExpressionMatchIterator It = Uri.globalMatch(Text); It.hasNext();) {
      const QRegularExpressionMatch Match = It.next();
      // At marks the end of the last match. For a URI from 10 to 50, characters 0 to 9 are copied,
      // the digest is added and At becomes 50.
      Out += Text.mid(At, Match.capturedStart() - At);
      const QString Found = Match.captured();
      auto Known = Seen.constFind(Found);
      if (Known == Seen.cend()) Known = Seen.insert(Found, picture_digest(Found));
      Out += *Known;
      At = Match.capturedEnd();
    }
    // Copies what follows the last match, or the whole text when the pattern matched nothing.
    Out += Text.mid(At);
    Value = Out.toStdString();
  } else if (Value.is_array() || Value.is_object()) {
    for (Json& Item : Value) replace_pictures(Item, Seen);
  }
}

}  // namespace

namespace {

// Writes a UTF-8 text and a line end to Out: straight to the device it writes to, when it has one,
// so that a dump of many megabytes is never turned into UTF-16 and back; else through its string.
void write_line(QTextStream& Out, const std::string& Utf8) {
  if (QIODevice* Device = Out.device()) {
    // Text still waiting in the stream's buffer must reach the device before the direct write, or
    // it would come out after it.
    Out.flush();
    Device->write(Utf8.data(), qint64(Utf8.size()));
    Device->write("\n", 1);
  } else {
    Out << QString::fromStdString(Utf8) << "\n";
  }
  Out.flush();
}

}  // namespace

Json canonical_json(const QString& File) {
  Json Out = Json::object();
  if (const std::unique_ptr<PdfDocument> Reader = PdfDocument::open(File)) {
    Out["PdfPages"] = Reader->page_count();
    Json Pages = Json::array();
    // A PDF that needs a password still gets its page count, with an empty PdfText list.
    if (!Reader->needs_password())
      for (int I = 0; I < Reader->page_count(); ++I) Pages.push_back(text(Reader->page_text(I)));
    Out["PdfText"] = Pages;
  }
  // A failed import is itself a result to compare: its message goes under Import, beside any PDF
  // text gathered above.
  try {
    Json Result = result_json(import_proposal_document(File));
    QHash<QString, QString> Seen;
    replace_pictures(Result, Seen);
    // Where the file lies is no part of what the import made of it.
    Result["ReadablePath"] = QFileInfo(File).fileName().toStdString();
    Out["Import"] = Result;
  } catch (const Error& E) {
    Out["Import"] = Json{{"Error", text(E.message())}};
  }
  return Out;
}

int run(const QStringList& Arguments, QTextStream& Out, QTextStream& Err) {
  QString File;
  QString PagesDir;
  // Mistakes are only noted while reading, so the usage text is printed once, after the whole line
  // has been seen.
  bool IsBad = false;
  bool IsBuild = false;
  bool IsCanonical = false;
  QString Kind;
  for (qsizetype I = 0; I < Arguments.size(); ++I) {
    if (Arguments[I] == QLatin1String("--build")) {
      IsBuild = true;
    } else if (Arguments[I] == QLatin1String("--canonical")) {
      IsCanonical = true;
    } else if (Arguments[I] == QLatin1String("--kind")) {
      if (I + 1 >= Arguments.size()) IsBad = true;
      else Kind = Arguments[++I];
    } else if (Arguments[I] == QLatin1String("--pages")) {
      if (I + 1 >= Arguments.size()) IsBad = true;
      else PagesDir = Arguments[++I];
    } else if (File.isEmpty()) {
      // The first word that matches no option is the file; a second one makes the line bad.
      File = Arguments[I];
    } else {
      IsBad = true;
    }
  }
  const QStringList Kinds{QStringLiteral("proposal"), QStringLiteral("template"), QStringLiteral("outline")};
  // A kind needs --build and must be one of the three names. --canonical goes with neither --build
  // nor --pages, and --kind beside it fails too, because --build is then absent.
  if (IsBad || File.isEmpty() || (!Kind.isEmpty() && (!IsBuild || !Kinds.contains(Kind))) ||
      (IsCanonical && (IsBuild || !PagesDir.isEmpty()))) {
    Err << "usage: import_dump [--build [--kind proposal|template|outline]] FILE [--pages DIR]\n"
           "       import_dump --canonical FILE\n";
    Err.flush();
    return 2;
  }
  // canonical_json keeps an import's Error inside its JSON, so this road returns 0 even when the
  // import failed.
  if (IsCanonical) {
    write_line(Out, json_text::dumps(canonical_json(File), json_text::Layout::indented(1).with_ensure_ascii(false)));
    return 0;
  }
  try {
    if (IsBuild) {
      const PreparedImport Prepared = build_for_demo(File, Kind);
      Out << Prepared.Build.Html << "\n";
      Out.flush();
      if (!PagesDir.isEmpty()) {
        // Out receives the HTML as built, while the pages are drawn from a copy without its
        // editor-only parts.
        const int Count = render_html_pages(import_frames::strip_editor_only_html(Prepared.Build.Html), PagesDir);
        Err << Count << " page(s) written to " << PagesDir << "\n";
      }
      Err.flush();
      return 0;
    }
    const ImportedProposal Result = import_proposal_document(File);
    // The JSON is written before any page is drawn, so it is already out if render_pages throws.
    // Page counts go to Err to keep Out pure JSON.
    write_line(Out, json_text::dumps(result_json(Result), json_text::Layout::indented(2).with_ensure_ascii(false)));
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
