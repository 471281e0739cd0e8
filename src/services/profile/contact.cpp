#include "services/profile/contact.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <utility>
#include <vector>

#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz {
namespace {

QString ws() { return regex::WS.toString(); }

// The contact placeholder keywords, tried in order against a placeholder's stripped inner text;
// the first found decides, so an inner text naming two details takes the earlier row.
const std::vector<std::pair<QRegularExpression, QString>>& keywords() {
  static const std::vector<std::pair<QRegularExpression, QString>> Rows = [] {
    const auto Row = [](const QString& Pattern, const QString& Field) {
      return std::pair{regex::make(Pattern, QRegularExpression::CaseInsensitiveOption), Field};
    };
    const QString S = ws();
    return std::vector<std::pair<QRegularExpression, QString>>{
        Row(QStringLiteral("contact") + S + QStringLiteral("*(?:info|information|details)|your") + S +
                QStringLiteral("+contact|^contact$"),
            QString::fromLatin1(profile_contact::FIELD_BLOCK)),
        Row(QStringLiteral("e-?mail"), QStringLiteral("Email")),
        Row(QStringLiteral("phone|telephone|mobile|contact") + S + QStringLiteral("*(?:no|number)"),
            QStringLiteral("Phone")),
        Row(QStringLiteral("address"), QStringLiteral("Address")),
        Row(QStringLiteral("website|\\burl\\b|\\bweb\\b"), QStringLiteral("Website")),
        Row(QStringLiteral("organi[sz]ation(?:'s)?") + S + QStringLiteral("*name|ngo") + S +
                QStringLiteral("*name|your") + S + QStringLiteral("+organi[sz]ation"),
            QStringLiteral("OrgName")),
        Row(QStringLiteral("registration"), QStringLiteral("RegistrationNumber")),
    };
  }();
  return Rows;
}

// A placeholder in square, angle or curly brackets, the inner text in one of three groups.
// Square brackets directly followed by "(" are the text of a Markdown link, not a placeholder.
const QRegularExpression& token() {
  static const QRegularExpression Re = regex::make(
      QStringLiteral("\\[([^\\[\\]\\n]{2,40})\\](?!\\()|<([A-Za-z][^<>\\n]{1,40})>|\\{([^{}\\n]{2,40})\\}"));
  return Re;
}

// A run of two or more separators with the white space around them. A URI scheme with its
// "//" is matched first by its own alternative and kept as written, so an address such as
// "https://ngo.org" never becomes "https: / ngo.org".
const QRegularExpression& separator_run() {
  static const QRegularExpression Re = [] {
    const QString S = ws();
    const QString Sep = QStringLiteral("[,|/\\x{B7}\\x{2022}]");
    return regex::make(QStringLiteral("([A-Za-z][A-Za-z0-9+.\\-]*://)|") + S + QStringLiteral("*(") + Sep +
                       QStringLiteral(")") + S + QStringLiteral("*(?:") + Sep + S + QStringLiteral("*)+"));
  }();
  return Re;
}

const QRegularExpression& space_run() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[ \\t]{2,}"));
  return Re;
}

const QRegularExpression& orphan_label() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[A-Za-z ]{1,20}"));
  return Re;
}

const QString& core_chars() {
  static const QString Chars = QStringLiteral(" ,|/\u00B7\u2022-:");
  return Chars;
}

// The field key of a placeholder's inner text, or nothing when it is not about contact details.
std::optional<QString> field_for(const QString& Inner) {
  const QString Stripped = text::strip(Inner);
  for (const auto& [Pattern, Field] : keywords()) {
    if (Pattern.match(Stripped).hasMatch()) return Field;
  }
  return std::nullopt;
}

QString replacement_for(const QRegularExpressionMatch& Match, const QString& Text, const ProfileContact& Contact) {
  QString Inner;
  for (int Group = 1; Group <= 3; ++Group) {
    if (Match.capturedStart(Group) >= 0) {
      Inner = Match.captured(Group);
      break;
    }
  }
  const std::optional<QString> Field = field_for(Inner);
  if (!Field) return Match.captured(0);
  const QString Value = Contact.value_for(*Field);
  if (*Field != QLatin1String(profile_contact::FIELD_BLOCK) || Value.isEmpty()) return Value;
  // Details the text already gives are not repeated by the block.
  QStringList Kept;
  for (const QString& Line : Value.split(QLatin1Char('\n'))) {
    const qsizetype Label = Line.indexOf(QLatin1String(": "));
    const QString Detail = Label < 0 ? Line : Line.mid(Label + 2);
    if (!Text.contains(Detail)) Kept << Line;
  }
  return Kept.join(QLatin1Char('\n'));
}

QString tidy_line(const QString& Line) {
  QString Tidied = regex::replace(separator_run(), Line, [](const QRegularExpressionMatch& M) -> QString {
    if (M.capturedStart(1) >= 0) return M.captured(0);
    return QLatin1Char(' ') + M.captured(2) + QLatin1Char(' ');
  });
  Tidied = regex::replace(space_run(), Tidied, QStringLiteral(" "));
  return text::rstrip(Tidied);
}

// A facts value as text: a text as it is, a truth value as "True" or "False", an integer in
// decimal digits, a floating-point number in its shortest round-trip form ("98.0"), anything
// else as its one-line JSON text.
QString value_text(const json_text::Json& Value) {
  if (Value.is_string()) return QString::fromStdString(Value.get<std::string>());
  if (Value.is_boolean()) return Value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
  if (Value.is_number_unsigned()) return QString::number(Value.get<std::uint64_t>());
  if (Value.is_number_integer()) return QString::number(Value.get<std::int64_t>());
  if (Value.is_number_float()) return numbers::repr(Value.get<double>());
  return json_text::dumps_q(Value);
}

// The values that count as no detail: null, false, zero, and an empty text, list or mapping.
bool is_empty_value(const json_text::Json& Value) {
  if (Value.is_null()) return true;
  if (Value.is_boolean()) return !Value.get<bool>();
  if (Value.is_number()) return Value.get<double>() == 0.0;
  if (Value.is_string()) return Value.get_ref<const std::string&>().empty();
  return Value.empty();
}

QString read(const json_text::Json& Source, const char* Key) {
  const auto Entry = Source.find(Key);
  if (Entry == Source.end() || is_empty_value(*Entry)) return {};
  return text::strip(value_text(*Entry));
}

}  // namespace

bool ProfileContact::HasAnyDetail() const {
  return !Address.isEmpty() || !Email.isEmpty() || !Phone.isEmpty() || !Website.isEmpty();
}

QStringList ProfileContact::block_lines() const {
  QStringList Lines;
  if (!Address.isEmpty()) Lines << Address;
  if (!Email.isEmpty()) Lines << QStringLiteral("Email: ") + Email;
  if (!Phone.isEmpty()) Lines << QStringLiteral("Phone: ") + Phone;
  if (!Website.isEmpty()) Lines << QStringLiteral("Website: ") + Website;
  return Lines;
}

QString ProfileContact::value_for(const QString& Field) const {
  if (Field == QLatin1String(profile_contact::FIELD_BLOCK)) return block_lines().join(QLatin1Char('\n'));
  if (Field == QLatin1String("OrgName")) return OrgName;
  if (Field == QLatin1String("Address")) return Address;
  if (Field == QLatin1String("Email")) return Email;
  if (Field == QLatin1String("Phone")) return Phone;
  if (Field == QLatin1String("Website")) return Website;
  if (Field == QLatin1String("RegistrationNumber")) return RegistrationNumber;
  return {};
}

std::size_t qHash(const ProfileContact& Contact, std::size_t Seed) noexcept {
  return qHashMulti(Seed, Contact.OrgName, Contact.Address, Contact.Email, Contact.Phone, Contact.Website,
                    Contact.RegistrationNumber);
}

ProfileContact ProfileContactFactory::create() { return ProfileContact{}; }

ProfileContact ProfileContactFactory::create(const NGOProfile& Source) {
  return ProfileContact{text::strip(Source.NGOName), text::strip(Source.Address),
                        text::strip(Source.Email),   text::strip(Source.Phone),
                        text::strip(Source.Website), text::strip(Source.RegistrationNumber)};
}

ProfileContact ProfileContactFactory::create(const std::optional<NGOProfile>& Source) {
  return Source ? create(*Source) : create();
}

ProfileContact ProfileContactFactory::create(const json_text::Json& Source) {
  if (!Source.is_object()) return create();
  return ProfileContact{read(Source, "NGOName"), read(Source, "Address"), read(Source, "Email"),
                        read(Source, "Phone"),   read(Source, "Website"), read(Source, "RegistrationNumber")};
}

namespace profile_contact {

QString fill_contact_placeholders(const QString& Text, const std::optional<ProfileContact>& Contact) {
  if (Text.isEmpty() || !Contact) return Text;
  const QString Cleaned = regex::replace(token(), Text, [&](const QRegularExpressionMatch& M) -> QString {
    return replacement_for(M, Text, *Contact);
  });
  // Nothing recognised: the text stays exactly as written, untidied.
  if (Cleaned == Text) return Text;

  const QStringList InputLines = Text.split(QLatin1Char('\n'));
  const QStringList Lines = Cleaned.split(QLatin1Char('\n'));
  // A block of several lines shifts the lines, so then no line can be traced to its input.
  const bool Paired = InputLines.size() == Lines.size();
  QStringList Kept;
  for (qsizetype I = 0; I < Lines.size(); ++I) {
    const QString Tidied = tidy_line(Lines[I]);
    const QString Core = text::strip(Tidied, core_chars());
    if (Core.isEmpty()) {
      if (Paired && !text::strip(InputLines[I]).isEmpty()) continue;
    } else if (Tidied.endsWith(QLatin1Char(':')) && regex::full_match(orphan_label(), Core)) {
      continue;
    }
    Kept << Tidied;
  }
  return Kept.join(QLatin1Char('\n'));
}

}  // namespace profile_contact
}  // namespace qz
