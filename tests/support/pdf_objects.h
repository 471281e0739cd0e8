#pragma once

#include <QByteArray>

#include <vector>

namespace qz::test {

// A PDF written object by object: each added object is numbered from 1 in the order it comes
// (the first one the catalogue), and the file ends with a correct cross-reference table.
class PdfObjects {
 public:
  explicit PdfObjects(const QByteArray& Version = "1.4") : out_("%PDF-" + Version + "\n") {}

  void add(const QByteArray& Object) {
    offsets_.push_back(out_.size());
    out_ += QByteArray::number(qsizetype(offsets_.size())) + " 0 obj\n" + Object + "\nendobj\n";
  }

  QByteArray finish() const {
    QByteArray Pdf = out_;
    const qsizetype Xref = Pdf.size();
    const QByteArray Size = QByteArray::number(qsizetype(offsets_.size()) + 1);
    Pdf += "xref\n0 " + Size + "\n0000000000 65535 f \n";
    for (const qsizetype Offset : offsets_) Pdf += QByteArray::number(Offset).rightJustified(10, '0') + " 00000 n \n";
    Pdf += "trailer\n<< /Size " + Size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(Xref) + "\n%%EOF\n";
    return Pdf;
  }

 private:
  QByteArray out_;
  std::vector<qsizetype> offsets_;
};

}  // namespace qz::test
