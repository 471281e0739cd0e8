#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "services/import/assembly/document_builder.h"
#include "services/import/plan/plan.h"

// The house styles as the new document writes them, and the small records the builder's tests
// make their outlines and plans of.
namespace qz::builder_test {

inline const QString ZW = QString(QChar(import_document_builder::ZERO_WIDTH));
inline const QString PS = QStringLiteral("margin-top:0px; margin-bottom:10px; line-height:140%;");
inline const QString HS = QStringLiteral("margin-top:6px; margin-bottom:6px; line-height:140%;");
inline const QString LS = QStringLiteral("margin-top:0px; margin-bottom:10px;");
inline const QString LIS = QStringLiteral("margin-top:0px; margin-bottom:4px; line-height:140%;");
inline const QString PB = QStringLiteral("page-break-before:always;");

// A paragraph in the house style holding Text.
inline QString para(const QString& Text) { return u"<p style=\"" + PS + u"\">" + Text + u"</p>"; }

inline BodyItem item(const char* Kind, const QString& Text = {}) {
  BodyItem B;
  B.Kind = QString::fromLatin1(Kind);
  if (!Text.isEmpty()) B.Text = Text;
  return B;
}

inline PlanItem plan_item(const QString& Id, const char* Action, std::optional<QString> OrgKey = std::nullopt,
                          const QString& Heading = QStringLiteral("H")) {
  PlanItem I;
  I.SourceId = Id;
  I.Heading = Heading;
  I.Action = QString::fromLatin1(Action);
  I.OrgKey = std::move(OrgKey);
  return I;
}

}  // namespace qz::builder_test
