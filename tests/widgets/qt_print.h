/*
 * Overloads of PrintTo for Qt types, which gtest finds by argument-dependent lookup because they
 * share the global namespace with those types. A test must include them before its comparisons, or
 * gtest falls back to its generic printing.
 */
#pragma once

// Readable gtest failure messages for the Qt value types the widget tests compare.

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <ostream>

inline void PrintTo(const QPoint& P, std::ostream* Out) { *Out << "(" << P.x() << ", " << P.y() << ")"; }
inline void PrintTo(const QPointF& P, std::ostream* Out) { *Out << "(" << P.x() << ", " << P.y() << ")"; }
inline void PrintTo(const QSize& S, std::ostream* Out) { *Out << S.width() << "x" << S.height(); }
// Position, then size: "[10, 20 200x30]".
inline void PrintTo(const QRect& R, std::ostream* Out) {
  *Out << "[" << R.x() << ", " << R.y() << " " << R.width() << "x" << R.height() << "]";
}
inline void PrintTo(const QRectF& R, std::ostream* Out) {
  *Out << "[" << R.x() << ", " << R.y() << " " << R.width() << "x" << R.height() << "]";
}
// Includes alpha, as #AARRGGBB, so colours that differ only in opacity print differently.
inline void PrintTo(const QColor& C, std::ostream* Out) { *Out << C.name(QColor::HexArgb).toStdString(); }
inline void PrintTo(const QString& S, std::ostream* Out) { *Out << '"' << S.toStdString() << '"'; }
