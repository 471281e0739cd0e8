/*
 * Follows a drawn visual from its file on disk into a rich text document and back: rendering gives
 * an id and a picture, the picture is inserted as an image, and the image's file name is later
 * parsed to find the visual again. The document holds nothing but that name, while the store keeps
 * a sidecar with the revision, the theme and the data, so most checks compare the two sides.
 * Rendering under an existing id raises its revision, and the document then has to be pointed at
 * the new file. Undo acts on the document alone; files and sidecars stay as they are.
 */
#include "services/visuals/document_visuals.h"

#include "models/proposal.h"
#include "services/visuals/store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextTableCell>
#include <QUrl>

namespace qz {
namespace {

using namespace document_visuals;

TEST(ParseVisualSource, RecognisesRevisionPicturesOnly) {
  // The id is twelve characters long and the revision is read as a number, so "003" gives 3. The
  // name may stand alone or follow a slash or a backslash.
  const std::pair<QString, int> Expected{QStringLiteral("0123456789ab"), 3};
  for (const char* Name : {"file:///home/anna/Quillora_Data/proposal_visuals/qzv-0123456789ab-3.png",
                           "file:///home/anna/My%20Data/qzv-0123456789ab-3.png",
                           "C:\\Users\\anna\\Quillora_Data\\proposal_visuals\\qzv-0123456789ab-3.png",
                           "qzv-0123456789ab-3.png", "/tmp/qzv-0123456789ab-003.png"}) {
    EXPECT_EQ(parse_visual_source(QString::fromLatin1(Name)), Expected) << Name;
  }
  EXPECT_EQ(parse_visual_source(QStringLiteral("qzv-0123456789ab-007.png"))->second, 7);
  // The file name has to match from beginning to end and with exact case: a letter in front,
  // capitals in the id or the extension, an id of eleven or thirteen characters, a missing
  // revision or a further suffix each give no result.
  for (const char* Name : {"/tmp/xqzv-0123456789ab-3.png", "qzv-0123456789AB-3.png", "qzv-0123456789ab-3.PNG",
                           "qzv-0123456789a-3.png", "qzv-0123456789abc-3.png", "qzv-0123456789ab-3.png.bak",
                           "qzv-0123456789ab-.png", "", "https://example.org/photo.png"}) {
    EXPECT_EQ(parse_visual_source(QString::fromLatin1(Name)), std::nullopt) << Name;
  }
}

// A drawn picture comes in the form its pixmap takes: turning it into one on the interface thread
// shares its pixels instead of scanning and copying them, and shows the same pixels.
TEST(InShownForm, APixmapOfThePictureSharesItsPixels) {
  QImage Opaque(40, 30, QImage::Format_ARGB32);
  Opaque.fill(QColor(20, 120, 200));
  QImage SeeThrough = Opaque;
  // A single pixel with some transparency is enough to need the format with alpha.
  SeeThrough.setPixelColor(7, 5, QColor(255, 0, 0, 128));
  const struct {
    const char* Name;
    QImage Drawn;
    QImage::Format Expected;
  } Cases[] = {{"opaque", Opaque, QImage::Format_RGB32},
               {"with a see-through pixel", SeeThrough, QImage::Format_ARGB32_Premultiplied},
               {"opaque, already premultiplied", Opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                QImage::Format_RGB32}};
  for (const auto& Case : Cases) {
    const QImage Shown = in_shown_form(Case.Drawn);
    EXPECT_EQ(Shown.format(), Case.Expected) << Case.Name;
    const QImage Pixmap = QPixmap::fromImage(Shown).toImage();
    // Equal addresses mean one shared buffer. constBits is needed for this, because bits would
    // detach the image and give it a copy of its own.
    EXPECT_EQ(Pixmap.constBits(), Shown.constBits()) << Case.Name << ": the pixmap copied the picture";
    // Both sides are brought to one format before comparing. The see-through pixel survives the
    // round trip: red 255 at alpha 128 is stored premultiplied as 128 and comes back as 255.
    EXPECT_EQ(Pixmap.convertToFormat(QImage::Format_ARGB32), Case.Drawn.convertToFormat(QImage::Format_ARGB32))
        << Case.Name;
  }
  EXPECT_TRUE(in_shown_form(QImage()).isNull());
}

class DocumentVisualsTest : public test::TempDirTest {
 protected:
  VisualSpec kpi(bool IsSample = false) const {
    VisualSpec Spec;
    Spec.Kind = QStringLiteral("kpi");
    Spec.Rows = {{QStringLiteral("12"), QStringLiteral("villages")}};
    Spec.IsSample = IsSample;
    return Spec;
  }

  // Draws Spec and inserts its paragraph at the cursor; gives the visual's id.
  QString insert(QTextCursor& Cursor, const VisualSpec& Spec) {
    // Rendering has to come first, as the paragraph refers to the picture file it produces.
    const auto [Id, Png] = Store.render(Spec, Theme);
    Cursor.insertHtml(visual_image_html(Png, Spec));
    return Id;
  }

  // Reads the revision from the raw text of the sidecar, independently of the store's own reader.
  // It relies on exactly this spacing and on a comma after the number: the marker is 12 characters
  // long, so the digits start at At + 12 and end before the comma.
  int revision_on_disk(const QString& Id) const {
    const QByteArray Text = read_file(Store.sidecar_path(Id));
    const int At = Text.indexOf("\"Revision\": ");
    return Text.mid(At + 12, Text.indexOf(',', At) - At - 12).toInt();
  }

  ThemeDefinition Theme = proposal::lookup_theme(QStringLiteral("Classic"));
  // The blank in the folder name is deliberate input: it must turn into %20 in the image address
  // and still lead back to the file.
  VisualStore Store{path(QStringLiteral("my visuals"))};
  QTextDocument Document;
};

TEST_F(DocumentVisualsTest, ImageParagraphNamesTheFileUriAtDisplaySize) {
  const auto [Id, Png] = Store.render(kpi(true), Theme);
  const QString Uri = QUrl::fromLocalFile(QFileInfo(Png).canonicalFilePath()).toString(QUrl::FullyEncoded);
  EXPECT_TRUE(Uri.contains(QStringLiteral("my%20visuals")));
  EXPECT_EQ(visual_image_html(Png, kpi(true)),
            QStringLiteral("<p align=\"center\" style=\"margin-top:6px; margin-bottom:10px;\"><img src=\"") + Uri +
                QStringLiteral("\" width=\"580\" height=\"108\" alt=\"Key figures\"></p>"));
  QTextCursor Cursor(&Document);
  Cursor.insertHtml(visual_image_html(Png, kpi(true)));
  const std::vector<std::pair<int, QString>> Images = image_positions(Document);
  ASSERT_EQ(Images.size(), 1u);
  // After the trip through the document's HTML import, the image name still yields the id and
  // revision 1.
  EXPECT_EQ(parse_visual_source(Images[0].second), std::make_pair(Id, 1));
  // A kind that no renderer knows is refused, even though the picture file exists.
  EXPECT_THROW(visual_image_html(Png, VisualSpec{QStringLiteral("chart")}), VisualKindError);
}

TEST_F(DocumentVisualsTest, VisualAtFindsTheImageFromEitherSide) {
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("ab"));
  const QString Id = insert(Cursor, kpi());
  const int ImageAt = image_positions(Document).front().first;
  // An image takes up one character, so the cursor can stand before or after it. Both positions
  // give the same hit, which reports where the image is and not where the search began.
  EXPECT_EQ(visual_at(Document, ImageAt), (VisualHit{ImageAt, Id, 1}));
  EXPECT_EQ(visual_at(Document, ImageAt + 1), (VisualHit{ImageAt, Id, 1}));
  EXPECT_EQ(visual_at(Document, ImageAt - 1), std::nullopt);
  // characterCount is one past the last valid cursor position, so this checks a position outside
  // the document.
  EXPECT_EQ(visual_at(Document, Document.characterCount()), std::nullopt);

  QTextDocument Leading;
  QTextCursor Start(&Leading);
  const QString First = insert(Start, kpi());
  // At the very start there is no character before the cursor, so the image can be found only by
  // looking ahead.
  EXPECT_EQ(visual_at(Leading, 0), (VisualHit{0, First, 1}));
  EXPECT_EQ(visual_at(Leading, 1), (VisualHit{0, First, 1}));
}

TEST_F(DocumentVisualsTest, ReplacingAnImageIsOneUndoStep) {
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("Before "));
  const QString Id = insert(Cursor, kpi());
  Cursor.insertText(QStringLiteral(" after"));
  const int At = image_positions(Document).front().first;
  // An image appears in the plain text as one placeholder character, so equal text before and
  // after means that nothing was added, lost or moved.
  const QString Text = Document.toPlainText();
  VisualSpec Titled = kpi();
  Titled.Title = QStringLiteral("Reach");
  // Passing the id draws a new revision of the same visual instead of creating another one.
  const auto [Same, Png] = Store.render(Titled, Theme, Id);
  replace_visual_image(Document, At, Png, Titled);
  QTextCursor Probe(&Document);
  Probe.setPosition(At);
  // charFormat describes the character before the cursor, so the probe has to step over the image
  // to read its format.
  Probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  const QTextImageFormat Format = Probe.charFormat().toImageFormat();
  EXPECT_EQ(parse_visual_source(Format.name()), std::make_pair(Id, 2));
  EXPECT_EQ(Format.width(), 580);
  EXPECT_EQ(Format.height(), 108);
  EXPECT_EQ(Document.toPlainText(), Text);
  Document.undo();
  // A single undo must bring back the old picture; a removal and an insertion recorded as separate
  // steps would leave the document without it.
  EXPECT_EQ(visual_at(Document, At)->Revision, 1);
  EXPECT_EQ(Document.toPlainText(), Text);
}

TEST_F(DocumentVisualsTest, RedrawInANewThemeTouchesEveryVisualInOneStep) {
  QTextCursor Cursor(&Document);
  const QString A = insert(Cursor, kpi());
  Cursor.insertBlock();
  const QString B = insert(Cursor, kpi(true));
  Cursor.insertBlock();
  // A foreign picture whose name does not parse: it is listed among the images but must be neither
  // counted nor redrawn.
  Cursor.insertHtml(QStringLiteral("<img src=\"/home/anna/photo.png\" width=\"40\" height=\"40\">"));
  Cursor.insertBlock();
  QTextTable* Table = Cursor.insertTable(1, 1);
  // The third visual sits in a table cell, so the search has to reach into tables as well as the
  // top-level paragraphs.
  QTextCursor InCell = Table->cellAt(0, 0).firstCursorPosition();
  const QString C = insert(InCell, kpi(true));
  ASSERT_EQ(image_positions(Document).size(), 4u);
  EXPECT_EQ(count_sample_visuals(Document, &Store), 2);

  EXPECT_EQ(rerender_document_visuals(Document, proposal::lookup_theme(QStringLiteral("Modern Blue")), &Store), 3);
  for (const QString& Id : {A, B, C}) {
    // The new theme must reach the sidecar too, not just the picture, and each visual is drawn
    // exactly once.
    EXPECT_EQ(revision_on_disk(Id), 2) << Id.toStdString();
    EXPECT_TRUE(read_file(Store.sidecar_path(Id)).contains("\"Theme\": \"Modern Blue\""));
  }
  QStringList Shown;
  for (const auto& [Position, Name] : image_positions(Document)) {
    // The photo has no revision to parse and drops out, which leaves three entries for four
    // images.
    if (const auto Parsed = parse_visual_source(Name)) Shown.append(QString::number(Parsed->second));
  }
  EXPECT_EQ(Shown, (QStringList{"2", "2", "2"}));
  // One undo takes back all three replacements, including the one in the table.
  Document.undo();
  Shown.clear();
  for (const auto& [Position, Name] : image_positions(Document)) {
    if (const auto Parsed = parse_visual_source(Name)) Shown.append(QString::number(Parsed->second));
  }
  EXPECT_EQ(Shown, (QStringList{"1", "1", "1"}));

  QTextDocument Empty;
  EXPECT_TRUE(image_positions(Empty).empty());
  EXPECT_EQ(rerender_document_visuals(Empty, Theme, &Store), 0);
  EXPECT_EQ(count_sample_visuals(Empty, &Store), 0);
}

TEST_F(DocumentVisualsTest, SampleCountIsOfOccurrencesAndTheSidecarDecides) {
  QTextCursor Cursor(&Document);
  const auto [Id, Png] = Store.render(kpi(true), Theme);
  Cursor.insertHtml(visual_image_html(Png, kpi(true)));
  Cursor.insertBlock();
  Cursor.insertHtml(visual_image_html(Png, kpi(true)));
  EXPECT_EQ(count_sample_visuals(Document, &Store), 2);
  // The same id is drawn again, now with real data. The document still shows revision 1 in both
  // places, yet the count falls from 2 to 0, because it looks at the sidecar and not at the
  // picture in the text.
  Store.render(kpi(false), Theme, Id);
  EXPECT_EQ(count_sample_visuals(Document, &Store), 0);
}

// One sidecar whose record cannot be read must not make the export check fail as a whole.
// Two equal image characters side by side share one fragment of the document; each is a visual
// of its own and must be listed, counted and redrawn.
TEST_F(DocumentVisualsTest, VisualPlacedTwiceIsRedrawnOncePerOccurrence) {
  QTextCursor Cursor(&Document);
  const auto [Id, Png] = Store.render(kpi(true), Theme);
  Cursor.insertHtml(visual_image_html(Png, kpi(true)));
  QTextImageFormat Image;
  // Both images are inserted with the same format, which is what lets the document merge them into
  // one fragment.
  Image.setName(QUrl::fromLocalFile(Png).toString());
  Cursor.insertImage(Image);
  Cursor.insertImage(Image);
  ASSERT_EQ(image_positions(Document).size(), 3u);
  // Positions one apart show that the shared fragment is split into its characters.
  EXPECT_EQ(image_positions(Document)[2].first, image_positions(Document)[1].first + 1);
  EXPECT_EQ(count_sample_visuals(Document, &Store), 3);
  EXPECT_EQ(rerender_document_visuals(Document, Theme, &Store), 3);
  QList<int> Revisions;
  for (const auto& [Position, Name] : image_positions(Document)) Revisions.append(parse_visual_source(Name)->second);
  // All three occurrences carry one id, and each redraw raises its revision by one. They therefore
  // end on 2, 3 and 4, and the sidecar holds the last of these.
  EXPECT_EQ(Revisions, (QList<int>{2, 3, 4}));
  EXPECT_EQ(revision_on_disk(Id), 4);
}

TEST_F(DocumentVisualsTest, UnreadableSidecarIsSkippedByTheSampleCount) {
  QTextCursor Cursor(&Document);
  const QString Broken = insert(Cursor, kpi(true));
  Cursor.insertBlock();
  insert(Cursor, kpi(true));
  // The record is valid JSON, but its rows are a number instead of a table, so reading the data
  // fails. The count leaves this visual out and still reports the other.
  write_file(QStringLiteral("my visuals/qzv-%1.json").arg(Broken), R"({"Revision": 1, "Spec": {"Rows": 5}})");
  EXPECT_EQ(count_sample_visuals(Document, &Store), 1);
  // The redraw still stops at it, with the images before it re-pointed in the one step.
  EXPECT_THROW(rerender_document_visuals(Document, Theme, &Store), VisualDataError);
}

TEST_F(DocumentVisualsTest, RedrawStopsAtAFailureAndKeepsWhatItDidInOneStep) {
  QTextCursor Cursor(&Document);
  const QString First = insert(Cursor, kpi());
  Cursor.insertBlock();
  const QString Second = insert(Cursor, kpi());
  // Breaks the second visual with an unknown kind, so the redraw has already finished the first
  // one when the error is thrown.
  write_file(QStringLiteral("my visuals/qzv-%1.json").arg(Second), R"({"Revision": 1, "Spec": {"Kind": "chart"}})");
  EXPECT_THROW(rerender_document_visuals(Document, Theme, &Store), VisualKindError);
  EXPECT_EQ(parse_visual_source(image_positions(Document)[0].second)->second, 2);
  Document.undo();
  EXPECT_EQ(parse_visual_source(image_positions(Document)[0].second)->second, 1);
  // The undo put the document back on revision 1, but the sidecar stays at 2: drawing is not
  // undone with the text.
  EXPECT_EQ(revision_on_disk(First), 2);
}

}  // namespace
}  // namespace qz
