#pragma once

#include <QByteArray>
#include <QString>

#include "support/pdf_objects.h"

#include <vector>

// A one-page PDF with an interactive form made of the given fields, each a widget of its own,
// written with a correct cross-reference table.
namespace qz::test {

struct FixtureField {
  const char* Name;
  const char* Type;  // "Tx", "Btn", "Ch", "Sig" or "" for none
  const char* Tooltip = "";
  int MaxLength = 0;
};

inline QByteArray form_pdf(const std::vector<FixtureField>& Fields) {
  std::vector<QByteArray> Objects;
  QByteArray Refs;
  for (std::size_t I = 0; I < Fields.size(); ++I) Refs += QByteArray::number(int(I) + 4) + " 0 R ";
  Objects.push_back("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + Refs + "] >> >>");
  Objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  Objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [" + Refs + "] >>");
  int Top = 800;
  for (const FixtureField& Field : Fields) {
    QByteArray Object = "<< /Type /Annot /Subtype /Widget /P 3 0 R /T (" + QByteArray(Field.Name) + ")";
    if (*Field.Type != '\0') Object += " /FT /" + QByteArray(Field.Type);
    if (*Field.Tooltip != '\0') Object += " /TU (" + QByteArray(Field.Tooltip) + ")";
    if (Field.MaxLength != 0) Object += " /MaxLen " + QByteArray::number(Field.MaxLength);
    Object += " /Rect [50 " + QByteArray::number(Top - 20) + " 500 " + QByteArray::number(Top) + "] >>";
    Top -= 30;
    Objects.push_back(Object);
  }
  PdfObjects Pdf("1.7");
  for (const QByteArray& Object : Objects) Pdf.add(Object);
  return Pdf.finish();
}

}  // namespace qz::test
