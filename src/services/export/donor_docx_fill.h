#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "services/export/donor_template_exporter.h"

// The donor's own Word template, answered: the editor's answers written under each donor
// question, label fields and empty tables filled, guidance and placeholders removed, and every
// other part of the file left as the donor made it. The written file is reopened and checked
// before anyone may keep it.
namespace qz::donor_docx_fill {

// What the editor says under each imported heading, read by the one reader the donor fills share.
using SectionAnswers = donor_template_exporter::SectionAnswers;
// SourceId -> answers, in the document order of the headings.
using Answers = donor_template_exporter::EditorAnswers;

// One donor question of the import plan: its heading as the donor wrote it, and its SourceId.
struct PlanQuestion {
  QString Heading;
  QString SourceId;
};

// Lower-case; every run of characters other than a-z and 0-9 becomes one blank; trimmed.
QString norm(const QString& Text);

// The donor questions of Record's import plan, in plan order (empty without a plan).
std::vector<PlanQuestion> plan_questions(const Proposal& Record);
// The answers written in Record's document, read by the anchors the import wrote.
Answers editor_answers(const Proposal& Record);
// The stored copy of the donor's file for a proposal imported as a donor template; none when
// there is no such import, no copy was kept or the copy is gone.
std::optional<QString> source_copy(const Proposal& Record);

// Fills the donor's DOCX at SourcePath with Record's answers, writes the result to OutputPath,
// reopens it and returns the problems found (empty: the file is good). A donor file that cannot
// be read raises the DOCX layer's open error and writes nothing.
QStringList fill_docx_template(const QString& SourcePath, const QString& OutputPath, const Proposal& Record);
// The same with the questions and answers given.
QStringList fill_docx_answers(const QString& SourcePath, const QString& OutputPath,
                              const std::vector<PlanQuestion>& Questions, const Answers& Given);

// Whether the donor's DOCX can be filled for Record: a stored ".docx" copy of a donor template.
bool is_available_for(const Proposal& Record);

}  // namespace qz::donor_docx_fill
