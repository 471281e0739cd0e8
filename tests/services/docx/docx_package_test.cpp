/*
 * Checks what opening a docx package refuses, and how relationships lead from one part to another.
 * Most inputs are built in memory with make_docx and passed to Package::open_bytes or
 * Document::open_bytes; a few go through a file on disk. Refusals are expected as DocxOpenError,
 * and where the cause matters the test compares its reason text, so a refusal for the wrong cause
 * fails too. The byte helpers at the top produce filler that resists compression and forge the
 * size an archive entry declares.
 */
#include "services/docx/document.h"
#include "services/docx/docx_errors.h"
#include "services/docx/package.h"

#include <gtest/gtest.h>

#include "services/docx/docx_fixtures.h"
#include "support/temp_dir.h"

namespace qz::docx {
namespace {

class DocxPackageTest : public test::TempDirTest {};

// Bytes that deflate only a few times smaller (no ratio limit trips on them): letters from a
// fixed pseudo-random sequence.
QByteArray loose_bytes(qsizetype Size) {
  // A linear congruential generator modulo 2^32 that restarts from the same state on each call, so
  // equal sizes give equal bytes. The letter comes from the upper 16 bits because the low bits of
  // such a generator repeat after short periods. The first step gives 3554416254, whose upper half
  // 54236 is a multiple of 26, so the first byte is 'a'. One of 26 letters carries about 4.7 bits,
  // which is why deflate gains little.
  QByteArray Out(Size, '\0');
  quint32 State = 12345;
  for (qsizetype I = 0; I < Size; ++I) {
    State = State * 1103515245u + 12345u;
    Out[I] = char('a' + (State >> 16) % 26);
  }
  return Out;
}

// Reads four bytes as a little-endian number, from the highest down: 50 4B 03 04 gives 0x04034b50.
// The quint8 cast keeps a negative char from spreading its sign over the upper bits. The caller
// must make sure that At + 4 is within Bytes.
quint32 read_u32(const QByteArray& Bytes, qsizetype At) {
  quint32 Value = 0;
  for (int I = 3; I >= 0; --I) Value = (Value << 8) | quint8(Bytes[At + I]);
  return Value;
}

// Little-endian as well; the name length of "word/media/filler.bin" is stored as 15 00 in hex and
// reads as 21.
quint16 read_u16(const QByteArray& Bytes, qsizetype At) { return quint16(quint8(Bytes[At]) | (quint8(Bytes[At + 1]) << 8)); }

// The counterpart of read_u32: 4096 is written as 00 10 00 00. The array must already reach At +
// 4, since nothing is appended.
void write_u32(QByteArray& Bytes, qsizetype At, quint32 Value) {
  for (int I = 0; I < 4; ++I) Bytes[At + I] = char((Value >> (8 * I)) & 0xFF);
}

// Zip with the unpacked size of entry Name rewritten to Size in both its local header and its
// central directory record, as a hostile writer would leave it; everything else is untouched.
QByteArray with_declared_size(QByteArray Zip, const QByteArray& Name, quint32 Size) {
  // Zip is taken by value, so the caller's archive keeps its true sizes and can serve as the
  // control.
  int Patched = 0;
  // Tries every offset instead of parsing the archive. 46 is the fixed length of a central
  // directory record and exceeds the 30 of a local header, so the fixed fields read below stay
  // within the array for both.
  for (qsizetype At = 0; At + 46 <= Zip.size(); ++At) {
    const quint32 Signature = read_u32(Zip, At);
    // In a local header the name length is at 26, the name at 30 and the unpacked size at 22.
    // Comparing the name as well keeps other entries, and chance matches inside packed data, from
    // being patched.
    if (Signature == 0x04034b50 && Zip.mid(At + 30, read_u16(Zip, At + 26)) == Name) {
      write_u32(Zip, At + 22, Size);
      ++Patched;
    } else if (Signature == 0x02014b50 && Zip.mid(At + 46, read_u16(Zip, At + 28)) == Name) {
      write_u32(Zip, At + 24, Size);
      ++Patched;
    }
  }
  // One local header and one central record make two. Any other count means the forged archive is
  // not what the test relies on.
  EXPECT_EQ(Patched, 2) << "the entry's two headers were not both found";
  return Zip;
}

TEST_F(DocxPackageTest, TruncatedFileIsRefusedWithAReadableMessage) {
  const QString Path = test::corpus_path(QStringLiteral("docx/poi_truncated62886.docx"));
  try {
    Document::open(Path);
    // FAIL returns from the test instead of throwing, so the handler below does not see it.
    FAIL() << "a truncated package opened";
  } catch (const DocxOpenError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("poi_truncated62886.docx"))) << E.message().toStdString();
    EXPECT_TRUE(E.message().contains(QStringLiteral("it is not a Word document, or it is damaged")));
    EXPECT_TRUE(E.message().contains(QStringLiteral("save it again as a Word document (.docx)")));
    EXPECT_EQ(E.reason(), QStringLiteral("it is not a Word document, or it is damaged"));
    // Nothing of libzip's own wording reaches the user.
    EXPECT_FALSE(E.message().contains(QStringLiteral("Not a zip archive"), Qt::CaseInsensitive));
  }
}

TEST_F(DocxPackageTest, FilesThatAreNotWordPackagesAreRefused) {
  struct Case {
    const char* Name;
    QByteArray Bytes;
  };
  // The cases fail at different depths: no archive at all, no bytes, an archive without the
  // package's relationships, and a complete package whose w:p and w:r are never closed. The last
  // shows that opening a Document also parses its main part.
  const std::vector<Case> Cases{
      {"plain text", "just some text, not a package"},
      {"empty file", QByteArray()},
      {"zip without a main document", test::make_zip({{"[Content_Types].xml", "<Types/>"}, {"readme.txt", "hi"}})},
      {"main document not well-formed", test::make_docx("<w:p><w:r>")},
  };
  for (const Case& C : Cases) {
    const QString Path = write_file(QStringLiteral("case.docx"), C.Bytes);
    EXPECT_THROW(Document::open(Path), DocxOpenError) << C.Name;
  }
  EXPECT_THROW(Document::open(path(QStringLiteral("missing.docx"))), DocxOpenError);
}

TEST_F(DocxPackageTest, APartThatUnpacksPastTheCapIsRefused) {
  // 4 MB of zeros deflate to a few kilobytes: a small file that unpacks large.
  const QByteArray Bomb = test::make_docx("<w:p/>", {}, {{"word/media/filler.bin", QByteArray(4 * 1024 * 1024, '\0')}});
  // Guards the premise: if the archive were not small, the refusals below would prove nothing
  // about unpacking.
  ASSERT_LT(Bomb.size(), 64 * 1024);
  PackageLimits Limits;
  // 1 MB is below the 4 MB part. The package also breaks the default ratio, so the reason checked
  // below shows that the part cap is the one reported.
  Limits.MaxPartBytes = 1024 * 1024;
  try {
    Package::open_bytes(Bomb, QStringLiteral("bomb.docx"), Limits);
    FAIL() << "the oversized part was accepted";
  } catch (const DocxOpenError& E) {
    EXPECT_TRUE(E.reason().contains(QStringLiteral("more than Quillora can safely open"))) << E.message().toStdString();
  }
  // Resetting first puts the part cap back to its default, so the 2 MB total is the only limit
  // this step tightens.
  Limits = {};
  Limits.MaxTotalBytes = 2 * 1024 * 1024;
  EXPECT_THROW(Package::open_bytes(Bomb, QStringLiteral("bomb.docx"), Limits), DocxOpenError);
  // The default limits are the caps for an outside file: the same package is refused for its
  // ratio; only the looser caps for the program's own files open it.
  try {
    Document::open_bytes(Bomb, QStringLiteral("bomb.docx"));
    FAIL() << "the default limits opened the bomb";
  } catch (const DocxOpenError& E) {
    EXPECT_TRUE(E.reason().contains(QStringLiteral("far more than its packed size"))) << E.message().toStdString();
  }
  EXPECT_NO_THROW(Document::open_bytes(Bomb, QStringLiteral("bomb.docx"), PackageLimits::own_file()));
}

TEST_F(DocxPackageTest, APartThatUnpacksPastTheSizeItDeclaresIsRefusedThere) {
  // 8 MB that say they are 4 KB: under every cap and ratio, so only the declared size stops it.
  const QByteArray Honest = test::make_docx("<w:p/>", {}, {{"word/media/filler.bin", loose_bytes(8 * 1024 * 1024)}});
  const QByteArray Lying = with_declared_size(Honest, "word/media/filler.bin", 4096);
  try {
    Package::open_bytes(Lying, QStringLiteral("lying.docx"));
    FAIL() << "the part that lies about its size was accepted";
  } catch (const DocxOpenError& E) {
    EXPECT_EQ(E.reason(),
              QStringLiteral("a part unpacks to more than the file says it holds, so it is damaged or unsafe to open"));
  }
  // No buffer grew past the declared size on the way (one read's worth of slack at most).
  EXPECT_LE(detail::last_open_largest_part_buffer(), 4096 + 64 * 1024);
  // The control: the same content with its true size opens under the default limits, so the forged
  // size alone caused the refusal.
  EXPECT_NO_THROW(Package::open_bytes(Honest, QStringLiteral("honest.docx")));
}

TEST_F(DocxPackageTest, AnHonestPartUpToItsCapReadsIntoABufferOfItsOwnSize) {
  PackageLimits Limits;
  Limits.MaxPartBytes = 3 * 1024 * 1024;
  // 3133383 bytes is an uneven size just under the cap, and 3145728 is the cap itself, which is
  // therefore still allowed. The other parts are tiny, so the largest buffer is the filler's.
  for (const qsizetype Size : {qsizetype(3 * 1024 * 1024 - 12345), qsizetype(3 * 1024 * 1024)}) {
    const QByteArray Filler = loose_bytes(Size);
    const QByteArray Bytes = test::make_docx("<w:p/>", {}, {{"word/media/filler.bin", Filler}});
    const Package P = Package::open_bytes(Bytes, QStringLiteral("large.docx"), Limits);
    EXPECT_EQ(P.part(QStringLiteral("/word/media/filler.bin")), Filler) << Size;
    // One buffer of exactly the part's size: none that doubled on its way there.
    EXPECT_EQ(detail::last_open_largest_part_buffer(), Size);
  }
}

TEST_F(DocxPackageTest, UnsafeEntryNamesAreRefused) {
  // Covers climbing out at once, climbing out after entering a folder, a leading slash, a
  // backslash and a drive letter. In "word/../../evil.xml" the first ".." only cancels "word"; the
  // second leaves the root.
  for (const char* Name : {"../evil", "word/../../evil.xml", "/etc/evil", "word\\evil.xml", "C:/evil"}) {
    const QByteArray Bytes = test::make_docx("<w:p/>", {}, {{Name, "x"}});
    try {
      Package::open_bytes(Bytes, QStringLiteral("names.docx"));
      // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would end the test.
      ADD_FAILURE() << "accepted the entry " << Name;
    } catch (const DocxOpenError& E) {
      EXPECT_EQ(E.reason(), QStringLiteral("it holds a part with an unsafe name")) << Name;
    }
  }
}

TEST_F(DocxPackageTest, ExternalRelationshipsAreReportedAndNeverFollowed) {
  const QByteArray Bytes = test::make_docx(
      "<w:p/>",
      "<Relationship Id=\"rIdExt\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"file:///etc/passwd\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rIdUp\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"../../../outside.png\"/>"
      "<Relationship Id=\"rIdImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"media/image1.png\"/>",
      {{"word/media/image1.png", "PNGBYTES"}});
  // Opening succeeds even though one target is external and one climbs above the root. Such
  // relationships are turned away on lookup, not on opening.
  const Document Doc = Document::open_bytes(Bytes, QStringLiteral("rels.docx"));
  const std::optional<Relationship> Ext = Doc.relationship(QStringLiteral("rIdExt"));
  ASSERT_TRUE(Ext);
  EXPECT_TRUE(Ext->IsExternal);
  EXPECT_EQ(Ext->Target, QStringLiteral("file:///etc/passwd"));
  // An empty result, not an exception, is the answer for an external target, for one that leaves
  // the package and for an unknown id.
  EXPECT_FALSE(Doc.related_part(QStringLiteral("rIdExt")));
  EXPECT_FALSE(Doc.package().resolve(Doc.main_part_name(), *Ext));
  EXPECT_FALSE(Doc.related_part(QStringLiteral("rIdUp")));
  EXPECT_FALSE(Doc.related_part(QStringLiteral("rIdNone")));
  const std::optional<RelatedPart> Img = Doc.related_part(QStringLiteral("rIdImg"));
  ASSERT_TRUE(Img);
  EXPECT_EQ(Img->Name, QStringLiteral("/word/media/image1.png"));
  EXPECT_EQ(Img->Bytes, QByteArray("PNGBYTES"));
  // The type comes from the png default in the package's content types; the bytes are not a real
  // picture.
  EXPECT_EQ(Img->ContentType, QStringLiteral("image/png"));
}

TEST_F(DocxPackageTest, RelationshipPartNamesAndTargetsResolve) {
  EXPECT_EQ(relationships_part_name(QStringLiteral("/word/document.xml")), QStringLiteral("/word/_rels/document.xml.rels"));
  EXPECT_EQ(relationships_part_name(QStringLiteral("/")), QStringLiteral("/_rels/.rels"));
  // No parts are added to this package, so the results below show that resolve works on names
  // alone and does not ask whether the target exists.
  Package P = Package::create_empty();
  const QString Source = QStringLiteral("/word/document.xml");
  EXPECT_EQ(P.resolve(Source, {QStringLiteral("r"), {}, QStringLiteral("media/a.png")}), QStringLiteral("/word/media/a.png"));
  // Relative targets start from the folder of the source part: "/word/" followed by
  // "../customXml/item1.xml" gives "/customXml/item1.xml". A target with a leading slash, as in
  // the next check, ignores the source.
  EXPECT_EQ(P.resolve(Source, {QStringLiteral("r"), {}, QStringLiteral("../customXml/item1.xml")}),
            QStringLiteral("/customXml/item1.xml"));
  EXPECT_EQ(P.resolve(Source, {QStringLiteral("r"), {}, QStringLiteral("/word/x.xml")}), QStringLiteral("/word/x.xml"));
  EXPECT_EQ(P.resolve(QStringLiteral("/"), {QStringLiteral("r"), {}, QStringLiteral("word/document.xml")}),
            QStringLiteral("/word/document.xml"));
  // IsExternal is left at its default here, so the URL has to be recognised from the target
  // itself.
  EXPECT_FALSE(P.resolve(Source, {QStringLiteral("r"), {}, QStringLiteral("http://example.org/x.png")}));
}

}  // namespace
}  // namespace qz::docx
