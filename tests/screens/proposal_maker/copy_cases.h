#pragma once

// The documents the copies of the editor's document are checked on: a long mix of prose,
// headings, lists, tables and pictures that ends in each thing a last block can hold, and the way
// to have its layout begin anew, so that a copy made then finds the layout short of the text's end.

#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "repositories/proposal_template_repository.h"
#include "services/import/readers/proposal_import.h"
#include "services/templates/document.h"
#include "services/visuals/store.h"
#include "support/proposal_shapes.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace qz::test {

// The layout lays the text out anew from its start, a share now and the rest later: as a read
// text taken in, a page set up anew.
inline void lay_out_anew(QTextDocument& Document) {
  const QSizeF Page = Document.pageSize();
  Document.setPageSize(QSizeF(Page.width() + 1, Page.height()));
  Document.setPageSize(Page);
}

inline bool is_last_block_laid_out(const QTextDocument& Document) {
  return Document.lastBlock().layout()->lineCount() > 0;
}

// A picture file of its own in Files, as a URL.
inline QString picture_file(QTemporaryDir& Files, const QString& Name) {
  QImage Picture(120, 80, QImage::Format_RGB32);
  Picture.fill(QColor(40, 120, 200));
  const QString Path = Files.filePath(Name);
  EXPECT_TRUE(Picture.save(Path));
  return QUrl::fromLocalFile(Path).toString();
}

// A long mix of prose, headings, lists, tables and pictures of Sections sections, so that a layout
// begun anew is far from its end and the page rules leave marks in it.
inline QString long_mix(QTemporaryDir& Files, int Sections = 40) {
  const QString Picture = QString::fromUtf8("<p><img src=\"") + picture_file(Files, QString::fromUtf8("mix.png")) +
                          QString::fromUtf8("\" width=\"480\" height=\"320\"></p>");
  return shapes::mixed_proposal_html(11, Sections, shapes::Furniture{Picture, 50, 90});
}

struct CopyCase {
  const char* Name;
  QString Html;
  // Put in after the text is read, as the editor's own commands put it.
  std::function<void(QTextDocument&)> Then;
};

// Mix followed by each thing a document's last block can hold; before it, what the page rules mark.
inline std::vector<CopyCase> copy_cases(const QString& Mix, QTemporaryDir& Files) {
  const auto u8 = [](const char* Text) { return QString::fromUtf8(Text); };
  VisualStore Visuals(Files.filePath(u8("visuals")));
  NGOProfile Profile;
  Profile.NGOName = u8("Asha Trust");
  const std::optional<ProposalTemplate> Template = ProposalTemplateRepository().get_by_id(u8("T001"));
  EXPECT_TRUE(Template.has_value());
  const QString Cover = Template ? template_document::build_template_proposal(*Template, Profile, nullptr,
                                                                              proposal::lookup_theme(u8("Classic")),
                                                                              u8("Clean water"), nullptr, &Visuals)
                                       .Html
                                 : QString();
  const QString Docx =
      import_proposal_document(corpus_path(u8("docx/poi_Bug51170_ngo-statutes-pt.docx"))).ContentHtml;
  const QString Picture = picture_file(Files, u8("last.png"));
  return {
      {"prose with a link and bold type",
       Mix + u8("<p>Closing <b>words</b> and <a href=\"https://example.org\">a link</a>.</p>"),
       {}},
      {"a list's last item", Mix + u8("<ul><li>First</li><li style=\"margin-bottom:7px\">Last <i>item</i></li></ul>"), {}},
      {"a long table with a bold header row", Mix + shapes::table_html(5, 60, u8("Table 9: Costs")), {}},
      {"a picture of its own",
       Mix + u8("<p align=\"center\"><img src=\"") + Picture + u8("\" width=\"300\" height=\"200\"></p>"),
       {}},
      {"a floating picture",
       Mix + u8("<p><img src=\"") + Picture + u8("\" style=\"float: right\" width=\"90\">Beside it.</p>"),
       {}},
      {"a picture tied to a frame", Mix,
       [Picture](QTextDocument& Document) {
         QTextCursor End(&Document);
         End.movePosition(QTextCursor::End);
         End.insertBlock();
         QTextImageFormat Format;
         Format.setName(Picture);
         Format.setWidth(200);
         End.insertImage(Format, QTextFrameFormat::InFlow);
       }},
      {"a template's cover and sections", Cover + Mix, {}},
      {"an imported Word file", Docx + Mix, {}},
  };
}

}  // namespace qz::test
