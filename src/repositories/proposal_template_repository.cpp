/*
 * Turns a JSON catalogue file into category and template records. Each query first calls raw(),
 * which hands out the cached parse or reads the file, and then checks shapes while it builds its
 * records, so a malformed entry shows up in the query that reaches it and not at loading. The
 * small readers at the top carry a Where text naming the entry being read and end in format_fault
 * when a value does not fit. Trouble with the file or its parsing leaves as
 * TemplateCatalogueError, trouble with shapes as TemplateCatalogueFormatError.
 */
#include "repositories/proposal_template_repository.h"

#include "utils/bundled_files.h"

#include "utils/json_text.h"
#include "utils/text.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace qz {
namespace {

using Json = nlohmann::ordered_json;


// A decimal whole number written as text: white space around it and one sign allowed, digits
// of any script (Arabic-Indic and Devanagari digits read like ASCII ones), nothing else.
std::optional<int> parse_whole_number(const QString& Text) {
  // Parsing into 64 bits first lets the range test turn down a value such as "3000000000"; a
  // direct cast to int would change it silently.
  const std::optional<long long> Value = text::parse_int(text::strip(Text));
  if (!Value || *Value > std::numeric_limits<int>::max() || *Value < std::numeric_limits<int>::min()) {
    return std::nullopt;
  }
  return int(*Value);
}

// What continues the sentence that Where begins, so callers pass a phrase starting with a verb:
// "template 3" and "has no "Id"" give: The template catalogue's template 3 has no "Id". Because it
// does not return, callers may use the checked value right after the call.
[[noreturn]] void format_fault(const QString& Where, const QString& What) {
  throw TemplateCatalogueFormatError(QStringLiteral("The template catalogue's ") + Where + QLatin1Char(' ') + What);
}

QString quoted(const char* Key) { return QLatin1Char('"') + QString::fromUtf8(Key) + QLatin1Char('"'); }

// Hands back the reference it was given, so the check can sit inside a larger lookup expression.
const Json& object_of(const Json& Value, const QString& Where) {
  if (!Value.is_object()) format_fault(Where, QStringLiteral("is not an object"));
  return Value;
}

// Key serves only the message. A null is not a string, so it is refused here for required and
// optional keys alike.
QString text_of(const Json& Value, const QString& Where, const char* Key) {
  if (!Value.is_string()) format_fault(Where, QStringLiteral("has a ") + quoted(Key) + QStringLiteral(" that is not text"));
  return QString::fromStdString(Value.get_ref<const std::string&>());
}

// Only absence or a wrong type is a fault; an empty string passes.
QString required_text(const Json& Object, const char* Key, const QString& Where) {
  const auto It = Object.find(Key);
  if (It == Object.end()) format_fault(Where, QStringLiteral("has no ") + quoted(Key));
  return text_of(*It, Where, Key);
}

// An optional key takes its default only when absent: present with null is a fault.
QString optional_text(const Json& Object, const char* Key, const QString& Where) {
  const auto It = Object.find(Key);
  return It == Object.end() ? QString() : text_of(*It, Where, Key);
}

// The shared empty array gives an absent key something to refer to after the return. Otherwise the
// result points into Object, which must outlive it.
const Json& optional_array(const Json& Object, const char* Key, const QString& Where) {
  static const Json Empty = Json::array();
  const auto It = Object.find(Key);
  if (It == Object.end()) return Empty;
  if (!It->is_array()) format_fault(Where, QStringLiteral("has a ") + quoted(Key) + QStringLiteral(" that is not a list"));
  return *It;
}

// A JSON integer as it is, a number with a fraction truncated toward zero, or a string holding a
// decimal whole number; anything else (null, a list, an object, true/false) is a fault.
int whole_number_of(const Json& Object, const char* Key, const QString& Where) {
  const auto It = Object.find(Key);
  if (It == Object.end()) format_fault(Where, QStringLiteral("has no ") + quoted(Key));
  const Json& Value = *It;
  constexpr auto Min = double(std::numeric_limits<int>::min());
  constexpr auto Max = double(std::numeric_limits<int>::max());
  std::optional<int> Number;
  // This test has to come first, because is_number_integer() is also true for unsigned values.
  // Read as signed 64 bits, 18446744073709551615 would become -1 and pass the range test.
  if (Value.is_number_unsigned()) {
    const auto N = Value.get<std::uint64_t>();
    if (N <= std::uint64_t(std::numeric_limits<int>::max())) Number = int(N);
  } else if (Value.is_number_integer()) {
    const auto N = Value.get<std::int64_t>();
    if (N >= std::numeric_limits<int>::min() && N <= std::numeric_limits<int>::max()) Number = int(N);
  } else if (Value.is_number_float()) {
    // Truncation comes before the range test: 7.9 gives 7, -0.5 gives 0, and 2147483647.5 still
    // fits. The test must precede the cast, since converting a double outside int's range, such as
    // 1e300, is undefined.
    const double N = std::trunc(Value.get<double>());
    if (N >= Min && N <= Max) Number = int(N);
  } else if (Value.is_string()) {
    Number = parse_whole_number(QString::fromStdString(Value.get_ref<const std::string&>()));
  }
  // Number is also empty for a whole number outside int's range, so that case gets the same
  // message.
  if (!Number) format_fault(Where, QStringLiteral("has a ") + quoted(Key) + QStringLiteral(" that is not a whole number"));
  return *Number;
}

const Json& top_level(const Json& Document) { return object_of(Document, QStringLiteral("top level")); }

// Messages count from one: index 0 is "template 1".
QString template_where(qsizetype Index) { return QStringLiteral("template %1").arg(Index + 1); }

// One parsed document per catalogue path, shared by every reader for the life of the process.
// Only the interface thread reads the catalogue, so it needs no lock.
QHash<QString, std::shared_ptr<const Json>>& document_cache() {
  static QHash<QString, std::shared_ptr<const Json>> Cache;
  return Cache;
}

QString locate_catalogue() { return bundled_files::path(QStringLiteral("resources/templates/proposal_templates.json")); }

}  // namespace

namespace proposal_template_repository {

const QString& CATALOGUE_PATH() {
  static const QString Path = locate_catalogue();
  return Path;
}

}  // namespace proposal_template_repository

// The message names only the path; the underlying reason is kept apart and is reached through
// cause().
TemplateCatalogueError::TemplateCatalogueError(const QString& CataloguePath, const QString& Cause)
    : Error(QStringLiteral("Could not read the template catalogue at ") + QDir::toNativeSeparators(CataloguePath)),
      cause_(Cause) {}

// Only a missing path selects the default. An empty string counts as a given path and is kept.
ProposalTemplateRepository::ProposalTemplateRepository(std::optional<QString> CataloguePath)
    : path_(CataloguePath ? *CataloguePath : proposal_template_repository::CATALOGUE_PATH()) {}

// Callers hold the returned pointer in a local while they use references into the document. The
// cache key is the path text as given, so two spellings of one file are parsed separately.
std::shared_ptr<const Json> ProposalTemplateRepository::raw() const {
  auto& Cache = document_cache();
  if (const auto It = Cache.constFind(path_); It != Cache.constEnd()) return It.value();
  // A failed read caches nothing, so the next operation tries the file again.
  QFile File(path_);
  if (!File.open(QIODevice::ReadOnly)) throw TemplateCatalogueError(path_, File.errorString());
  const QByteArray Bytes = File.readAll();
  // readAll() returns whatever it got and signals no failure itself. Without this check a broken
  // read would be taken for the whole file and parsed.
  if (File.error() != QFileDevice::NoError) throw TemplateCatalogueError(path_, File.errorString());
  QString Reason;
  std::optional<Json> Document = json_text::loads(Bytes, &Reason);
  if (!Document) throw TemplateCatalogueError(path_, Reason);
  auto Shared = std::make_shared<const Json>(std::move(*Document));
  Cache.insert(path_, Shared);
  return Shared;
}

// The fields are read in the order written, so an entry lacking both Id and Name is reported for
// its Id. Where must name the entry, as it goes into the messages for its sections too.
ProposalTemplate ProposalTemplateRepository::to_template(const Json& Entry, const QString& Where) {
  object_of(Entry, Where);
  ProposalTemplate Template{
      .Id = required_text(Entry, "Id", Where),
      .Number = whole_number_of(Entry, "Number", Where),
      .Name = required_text(Entry, "Name", Where),
      .Category = required_text(Entry, "Category", Where),
      .Kind = required_text(Entry, "Kind", Where),
      .Funder = optional_text(Entry, "Funder", Where),
      .Length = optional_text(Entry, "Length", Where),
      .Tip = optional_text(Entry, "Tip", Where),
      .SourceUrl = optional_text(Entry, "SourceUrl", Where),
      .Theme = optional_text(Entry, "Theme", Where),
      .Kicker = optional_text(Entry, "Kicker", Where),
      .Sections = {},
  };
  const Json& Sections = optional_array(Entry, "Sections", Where);
  for (std::size_t I = 0; I < Sections.size(); ++I) {
    // The places nest, as in "section 2 of template 5".
    const QString SectionWhere = QStringLiteral("section %1 of ").arg(I + 1) + Where;
    const Json& Section = object_of(Sections[I], SectionWhere);
    TemplateSection Record{
        .Heading = required_text(Section, "Heading", SectionWhere),
        .Number = optional_text(Section, "Number", SectionWhere),
        .Guidance = optional_text(Section, "Guidance", SectionWhere),
        .Visuals = {},
    };
    for (const Json& Visual : optional_array(Section, "Visuals", SectionWhere)) {
      Record.Visuals.append(text_of(Visual, SectionWhere, "Visuals"));
    }
    Template.Sections.append(std::move(Record));
  }
  return Template;
}

QString ProposalTemplateRepository::checked_on() const {
  const auto Document = raw();
  return optional_text(top_level(*Document), "CheckedOn", QStringLiteral("top level"));
}

QList<TemplateCategory> ProposalTemplateRepository::list_categories() const {
  const auto Document = raw();
  const Json& Entries = optional_array(top_level(*Document), "Categories", QStringLiteral("top level"));
  QList<TemplateCategory> Categories;
  for (std::size_t I = 0; I < Entries.size(); ++I) {
    const QString Where = QStringLiteral("category %1").arg(I + 1);
    const Json& Entry = object_of(Entries[I], Where);
    Categories.append(TemplateCategory{
        .Key = required_text(Entry, "Key", Where),
        .Label = required_text(Entry, "Label", Where),
        .Description = optional_text(Entry, "Description", Where),
    });
  }
  return Categories;
}

// One malformed entry fails the whole list, and with it search(), which starts from this list.
QList<ProposalTemplate> ProposalTemplateRepository::list_templates() const {
  const auto Document = raw();
  const Json& Entries = optional_array(top_level(*Document), "Templates", QStringLiteral("top level"));
  QList<ProposalTemplate> Templates;
  Templates.reserve(qsizetype(Entries.size()));
  for (std::size_t I = 0; I < Entries.size(); ++I) {
    Templates.append(to_template(Entries[I], template_where(qsizetype(I))));
  }
  return Templates;
}

std::optional<ProposalTemplate> ProposalTemplateRepository::get_by_id(const QString& TemplateId) const {
  if (TemplateId.isEmpty()) return std::nullopt;
  const auto Document = raw();
  const Json& Entries = optional_array(top_level(*Document), "Templates", QStringLiteral("top level"));
  // Up to the match only the Id of each entry is checked. A bad Number in an earlier template does
  // no harm here, but an earlier entry without an Id throws; entries after the match are not
  // looked at.
  for (std::size_t I = 0; I < Entries.size(); ++I) {
    const QString Where = template_where(qsizetype(I));
    if (required_text(object_of(Entries[I], Where), "Id", Where) == TemplateId) {
      return to_template(Entries[I], Where);
    }
  }
  return std::nullopt;
}

QList<ProposalTemplate> ProposalTemplateRepository::search(const QString& Text, const QString& CategoryKey,
                                                           bool IsFunderFormatOnly) const {
  // Only the words are lower-cased here and contains() is case-sensitive, so matching relies on
  // search_text() giving lower-case text. Words match inside longer ones: "art" finds "partner".
  const QStringList Words = text::split(Text.toLower());
  QList<ProposalTemplate> Kept;
  // The temporary list lives until the loop ends and belongs to this call alone, so kept records
  // can be moved out of it.
  for (ProposalTemplate& Template : list_templates()) {
    if (!CategoryKey.isEmpty() && Template.Category != CategoryKey) continue;
    if (IsFunderFormatOnly && !Template.IsFunderFormat()) continue;
    if (!Words.isEmpty()) {
      const QString Haystack = Template.search_text();
      const bool IsMatch = std::all_of(Words.begin(), Words.end(),
                                       [&](const QString& Word) { return Haystack.contains(Word); });
      if (!IsMatch) continue;
    }
    Kept.append(std::move(Template));
  }
  return Kept;
}

}  // namespace qz
