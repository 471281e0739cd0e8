#include "services/import/readers/pdf_document.h"

#include "services/import/pdf_test_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qz {
namespace {

using PdfPictureWorkTest = test::TempDirTest;

// A picture begun on the document's thread and finished on another is the picture the reader
// reads on its own: the same name and bytes, whatever way it is read. Only what must be written
// is left to the other thread, and a fax scan whose rows run short, or a stream of PNG rows one
// row short, goes back to the reader.
TEST_F(PdfPictureWorkTest, WorkFinishedOnAnotherThreadGivesTheReadersOwnPicture) {
  const std::vector<test::TestPicture> Kinds = test::picture_kinds();
  const auto Reader = PdfDocument::open(write_file(QStringLiteral("kinds.pdf"), test::pictures_pdf(Kinds)));
  ASSERT_TRUE(Reader);
  const std::vector<PdfPictureRef> Refs = Reader->page_picture_refs(0);
  ASSERT_EQ(Refs.size(), Kinds.size());
  // (picture, whether writing is left, whether its worker gives it back to the reader)
  const std::vector<std::tuple<QString, bool, bool>> Cases{
      {"P0", true, false}, {"P1", true, false},  {"P2", true, false},  {"P3", true, false},
      {"P4", true, false}, {"P5", true, false},  {"P6", true, false},  {"P7", true, false},
      {"P8", true, true},  {"P9", false, false}, {"P10", true, false}, {"P11", true, true}};
  std::vector<PdfPictureWork> Works;
  for (const PdfPictureRef& Ref : Refs) Works.push_back(Reader->begin_picture(Ref));
  std::vector<std::optional<PdfPicture>> Finished(Works.size());
  std::vector<char> GivenBack(Works.size(), 0);
  std::thread Other([&] {
    for (std::size_t I = 0; I < Works.size(); ++I) {
      bool NeedsReader = false;
      Finished[I] = Works[I].finish(&NeedsReader);
      GivenBack[I] = NeedsReader ? 1 : 0;
    }
  });
  Other.join();
  for (std::size_t I = 0; I < Refs.size(); ++I) {
    const auto& [Name, IsLeft, IsGivenBack] = Cases.at(I);
    SCOPED_TRACE(Name.toStdString());
    ASSERT_EQ(Refs[I].Name, Name);
    const std::optional<PdfPicture> Own = Reader->read_picture(Refs[I]);
    ASSERT_TRUE(Own);
    EXPECT_EQ(bool(GivenBack[I]), IsGivenBack);
    if (IsGivenBack) {
      EXPECT_FALSE(Finished[I]);
      continue;
    }
    ASSERT_TRUE(Finished[I]);
    EXPECT_EQ(Finished[I]->Name, Own->Name);
    EXPECT_EQ(Finished[I]->Data, Own->Data);
    EXPECT_EQ(Finished[I]->StoredBytes, Own->StoredBytes);
    EXPECT_EQ(Reader->begin_picture(Refs[I]).is_pending(), false);  // read once, it is kept
  }
  // Begun in a document that has read nothing yet, only JPEG data has nothing left to write.
  const auto Fresh = PdfDocument::open(path(QStringLiteral("kinds.pdf")));
  ASSERT_TRUE(Fresh);
  const std::vector<PdfPictureRef> FreshRefs = Fresh->page_picture_refs(0);
  ASSERT_EQ(FreshRefs.size(), Cases.size());
  for (std::size_t I = 0; I < FreshRefs.size(); ++I)
    EXPECT_EQ(Fresh->begin_picture(FreshRefs[I]).is_pending(), std::get<1>(Cases[I])) << I;
}

// A damaged fax scan reads on another thread as the reader reads it; a picture too large or not
// there gives nothing; a work gives its picture once.
TEST_F(PdfPictureWorkTest, DamagedMissingAndTooLargePicturesOnAnyThread) {
  const std::vector<test::TestPicture> Bad{
      {"/Width 16 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 16 /Rows 3 >>",
       QByteArray::fromHex("000000000000ffffffff")},
      {"/Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8", QByteArray("x")},
  };
  const auto Reader = PdfDocument::open(write_file(QStringLiteral("bad.pdf"), test::pictures_pdf(Bad)));
  ASSERT_TRUE(Reader);
  std::vector<PdfPictureRef> Refs = Reader->page_picture_refs(0);
  ASSERT_EQ(Refs.size(), 2u);
  PdfPictureRef Missing;
  Missing.Name = QStringLiteral("Nowhere");
  Missing.Number = 9999;
  Refs.push_back(Missing);
  for (std::size_t I = 0; I < Refs.size(); ++I) {
    SCOPED_TRACE(Refs[I].Name.toStdString());
    PdfPictureWork Work = Reader->begin_picture(Refs[I]);
    std::optional<PdfPicture> Finished;
    std::thread([&] { Finished = Work.finish(); }).join();
    EXPECT_FALSE(Work.finish());
    const std::optional<PdfPicture> Own = Reader->read_picture(Refs[I]);
    ASSERT_EQ(Finished.has_value(), I == 0);
    ASSERT_EQ(Own.has_value(), I == 0);
    if (Own) {
      EXPECT_EQ(Finished->Data, Own->Data);
    }
  }
}

}  // namespace
}  // namespace qz
