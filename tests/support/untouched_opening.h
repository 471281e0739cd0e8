#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QObject>
#include <QString>
#include <QTextDocument>

#include <cstdint>
#include <optional>

#include "core/db.h"
#include "core/qt_connect.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"

namespace qz::test {

// A stored proposal dated long ago, so that any store an opening makes shows in its UpdatedAt,
// and the watch over what an opening changes or stores: made before the opening, checked once
// it has settled.
class UntouchedOpening {
 public:
  UntouchedOpening(ZozozuviVazazScreen& Screen, std::int64_t Id) : screen_(Screen), id_(Id) {
    db::Connection(proposals_.DbPath)
        .run(QStringLiteral("UPDATE proposals SET UpdatedAt=? WHERE Id=?"), {QString(UNTOUCHED), qlonglong(Id)});
    stored_html_ = proposals_.get_by_id(Id)->ContentHtml;
    qz::connect(&screen_.open_proposal(), &OpenProposal::Saved, &watching_, [this] { ++saves_; });
  }
  // Counts the changes of Document from now on: the opening's own end, once it is open.
  void watch_changes(QTextDocument& Document) {
    qz::connect(&Document, &QTextDocument::contentsChanged, &watching_, [this] { ++changes_; });
  }
  // Nothing changed since watch_changes, nothing unsaved or stored, the band not saying a save
  // just happened, and the stored record as it was.
  void expect_nothing_changed_or_stored(const QTextDocument& Document) {
    EXPECT_EQ(changes_, 0) << "changed after the opening";
    EXPECT_FALSE(Document.isModified());
    EXPECT_FALSE(screen_.open_proposal().has_unsaved_changes());
    EXPECT_TRUE(saves_settle(screen_.open_proposal()));
    EXPECT_EQ(saves_, 0);
    EXPECT_FALSE(probe(screen_).autosave_label()->text().contains(QStringLiteral("just now")))
        << probe(screen_).autosave_label()->text().toStdString();
    const std::optional<Proposal> After = proposals_.get_by_id(id_);
    ASSERT_TRUE(After.has_value());
    EXPECT_EQ(After->UpdatedAt, QString(UNTOUCHED));
    EXPECT_TRUE(After->ContentHtml == stored_html_) << "the stored text changed";
  }

 private:
  static constexpr const char* UNTOUCHED = "2001-01-01T00:00:00";
  ZozozuviVazazScreen& screen_;
  std::int64_t id_;
  ProposalRepository proposals_;
  QString stored_html_;
  QObject watching_;
  int saves_ = 0;
  int changes_ = 0;
};

}  // namespace qz::test
