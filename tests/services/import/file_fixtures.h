#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <gsf/gsf.h>

#include <string>

#include "services/import/readers/file_types.h"

#include <mutex>
#include <utility>
#include <vector>

namespace qz::test {

// An OLE2 compound file at Path holding the given root streams.
inline void write_compound_file(const QString& Path, const std::vector<std::pair<QByteArray, QByteArray>>& Streams) {
  static std::once_flag Once;
  std::call_once(Once, [] { gsf_init(); });
  GError* Error = nullptr;
  GsfOutput* Output = gsf_output_stdio_new(QFile::encodeName(Path).constData(), &Error);
  if (Output == nullptr) {
    if (Error != nullptr) g_error_free(Error);
    return;
  }
  GsfOutfile* Ole = gsf_outfile_msole_new(Output);
  for (const auto& [Name, Bytes] : Streams) {
    GsfOutput* Child = gsf_outfile_new_child(Ole, Name.constData(), FALSE);
    gsf_output_write(Child, size_t(Bytes.size()), reinterpret_cast<const guint8*>(Bytes.constData()));
    gsf_output_close(Child);
    g_object_unref(Child);
  }
  gsf_output_close(GSF_OUTPUT(Ole));
  g_object_unref(Ole);
  g_object_unref(Output);
}

inline void put16(QByteArray& B, qsizetype At, quint16 V) { qToLittleEndian<quint16>(V, B.data() + At); }
inline void put32(QByteArray& B, qsizetype At, quint32 V) { qToLittleEndian<quint32>(V, B.data() + At); }

// A piece of a synthetic Word 97 document: its text, stored as 8-bit Windows-1252 or UTF-16.
struct TestPiece {
  QString Text;
  bool IsCompressed = true;
};

// The Clx of the given pieces stored at the given byte offsets, behind PrcCount property lists.
inline QByteArray make_clx(const std::vector<TestPiece>& Pieces, const std::vector<quint32>& Offsets, int PrcCount = 0) {
  QByteArray Clx;
  for (int I = 0; I < PrcCount; ++I) Clx += QByteArray::fromHex("010300AABBCC");
  const qsizetype N = qsizetype(Pieces.size());
  QByteArray Plc(4 * (N + 1) + 8 * N, '\0');
  quint32 Cp = 0;
  for (qsizetype I = 0; I < N; ++I) {
    put32(Plc, 4 * I, Cp);
    Cp += quint32(Pieces[size_t(I)].Text.size());
    const quint32 Fc = Pieces[size_t(I)].IsCompressed ? (0x40000000u | (Offsets[size_t(I)] * 2)) : Offsets[size_t(I)];
    put32(Plc, 4 * (N + 1) + 8 * I + 2, Fc);
  }
  put32(Plc, 4 * N, Cp);
  QByteArray Head(5, '\0');
  Head[0] = 2;
  put32(Head, 1, quint32(Plc.size()));
  return Clx + Head + Plc;
}

// The two streams of a Word 97 document whose main text is the pieces (ccpText defaults to all
// of their characters). Flags is the FIB flag word.
struct TestWord97 {
  QByteArray WordDocument;
  QByteArray Table;
};
inline TestWord97 make_word97(const std::vector<TestPiece>& Pieces, quint16 Flags = 0, int CcpText = -1, int PrcCount = 0) {
  QByteArray Doc(1024, '\0');
  put16(Doc, 0, 0xA5EC);
  put16(Doc, 10, Flags);
  std::vector<quint32> Offsets;
  int Chars = 0;
  for (const TestPiece& P : Pieces) {
    Offsets.push_back(quint32(Doc.size()));
    if (P.IsCompressed) {
      for (const QChar C : P.Text) Doc += C.unicode() == 0x20AC ? '\x80' : char(C.unicode());
    } else {
      for (const QChar C : P.Text) {
        QByteArray Unit(2, '\0');
        put16(Unit, 0, C.unicode());
        Doc += Unit;
      }
    }
    Chars += int(P.Text.size());
  }
  const QByteArray Clx = make_clx(Pieces, Offsets, PrcCount);
  QByteArray Table(16, '\0');
  put32(Doc, 76, quint32(CcpText < 0 ? Chars : CcpText));
  put32(Doc, 418, quint32(Table.size()));
  put32(Doc, 422, quint32(Clx.size()));
  Table += Clx;
  return {Doc, Table};
}

// Read items as one line a test can compare: "h<level>:text", "<kind>:text", "table[a|b][c|d]",
// joined by " / ".
inline std::string show(const ReadItems& Items) {
  QStringList Out;
  for (const ReadItem& I : Items) {
    if (I.Kind == u"table") {
      QStringList Rows;
      for (const QStringList& R : I.Rows) Rows.append(QStringLiteral("[") + R.join(QStringLiteral("|")) + QStringLiteral("]"));
      Out.append(QStringLiteral("table") + Rows.join(QString()));
    } else if (I.Kind == u"h") {
      Out.append(QStringLiteral("h%1:").arg(I.Level) + I.Text);
    } else {
      Out.append(I.Kind + QStringLiteral(":") + I.Text);
    }
  }
  return Out.join(QStringLiteral(" / ")).toStdString();
}

}  // namespace qz::test
