/*
 * Stores proposals and their version history, and tells the rest of the process which proposals it
 * has written. A save is one transaction that first keeps, as a version, stored content that
 * changed since the record was read, and then replaces it; the digest taken at reading reveals the
 * change. Versions hold compressed text, numbered within their proposal, and surplus automatic
 * ones are pruned in a later transaction. Reads come as whole rows, as headings without content,
 * or as contents handed to a visitor one by one. Writes of proposals are counted after their
 * commit in a record shared by all repositories of the process.
 */
#include "repositories/proposal_repository.h"

#include <openssl/sha.h>
#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "core/crash_logger.h"
#include "core/db.h"
#include "repositories/schema_sql.h"
#include "repositories/store_access.h"
#include "utils/dates.h"
#include "utils/html.h"
#include "utils/json_text.h"

namespace qz {
namespace {

// Ids are bound in slices, well under the engine's limit on parameters per statement.
constexpr std::size_t ID_SLICE = 500;

// The ids of one slice from Start as parameters, with one placeholder each.
void bind_id_slice(const std::vector<std::int64_t>& Ids, std::size_t Start, std::vector<db::Value>& Params,
                   QStringList& Marks) {
  // The last slice may be short: 1200 ids give slices starting at 0, 500 and 1000, and the last
  // one ends at 1200 with 200 ids.
  const std::size_t End = std::min(Ids.size(), Start + ID_SLICE);
  for (std::size_t I = Start; I < End; ++I) {
    Params.emplace_back(qlonglong(Ids[I]));
    Marks << QStringLiteral("?");
  }
}

// The automatic version that keeps stored content a save from an older read would replace.
constexpr const char* OVERWRITE_VERSION_LABEL = "Newer text kept before an older window saved over it";
constexpr const char* OVERWRITE_VERSION_CREATED_BY = "You";

// Local wall-clock time to the second, no fraction, no zone: the stored form of every time here.
QString now_text() { return dates::iso_seconds(QDateTime::currentDateTime()); }

// A JSON array of texts with ", " between items and every non-ASCII character as a \u escape.
QString section_names_to_json(const QStringList& Names) {
  json_text::Json Array = json_text::Json::array();
  for (const QString& Name : Names) Array.push_back(Name.toStdString());
  return json_text::dumps_q(Array);
}

// Empty text means no custom names. Text that is no JSON throws, so the proposal is not read as
// one without names, which its next save would then store.
QStringList section_names_from_json(const QString& Text) {
  QStringList Names;
  if (Text.isEmpty()) return Names;
  QString Reason;
  const auto Parsed = json_text::loads(Text, &Reason);
  if (!Parsed) throw Error(QStringLiteral("The stored section names cannot be read: ") + Reason);
  for (const std::string& Name : Parsed->get<std::vector<std::string>>()) Names << QString::fromStdString(Name);
  return Names;
}

using store_access::added_integer;
using store_access::added_text;
using store_access::flag_value;
using store_access::text_value;

// A flag column an older table may lack (one from a build this process has not yet brought up
// to date) reads as Default, and so does NULL.
bool added_flag(const db::Statement& Row, const QString& Name, bool Default) {
  // The default stands in for a missing number before the comparison with 0, so a stored 0 stays
  // false even where Default is true.
  return added_integer(Row, Name).value_or(Default ? 1 : 0) != 0;
}

// The words a reader sees: the white-space separated runs of the document's plain text, as the
// editor counts them. Counting the stored HTML would add its markup and style sheet (an empty
// proposal would show dozens of words). Measured in one pass over the HTML: building a rich-text
// document of a long proposal to count it would hold the window for minutes.
std::int64_t count_words(const QString& ContentHtml) { return html::measure_text(ContentHtml).Words; }

// One zlib stream (RFC 1950) at zlib's default level.
QByteArray compress_text(const QString& Text) {
  const QByteArray Source = Text.toUtf8();
  // compressBound gives the largest size the result can reach, so the buffer is big enough for any
  // input. compress2 then puts the real size into Size, and Out is cut down to it.
  uLongf Size = compressBound(static_cast<uLong>(Source.size()));
  QByteArray Out(static_cast<qsizetype>(Size), Qt::Uninitialized);
  const int Code = compress2(reinterpret_cast<Bytef*>(Out.data()), &Size,
                             reinterpret_cast<const Bytef*>(Source.constData()), static_cast<uLong>(Source.size()), 6);
  if (Code != Z_OK) throw Error(QStringLiteral("Could not compress the version snapshot (zlib error %1).").arg(Code));
  Out.resize(static_cast<qsizetype>(Size));
  return Out;
}

// The snapshot's text; none when the stream is damaged (cut short, not zlib) or its bytes are not
// UTF-8, so one bad row never hides the rest of the history.
std::optional<QString> inflate_text(const QByteArray& Compressed) {
  // The braces set the allocator members to null, which tells inflateInit to use zlib's own
  // allocation; they must be set before that call.
  z_stream Stream{};
  if (inflateInit(&Stream) != Z_OK) throw Error(QStringLiteral("Could not start zlib to read a version snapshot."));
  // zlib declares next_in without const, but inflate only reads from it, so the caller's array is
  // not changed.
  Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Compressed.constData()));
  Stream.avail_in = static_cast<uInt>(Compressed.size());
  QByteArray Out;
  char Buffer[16384];
  int Code = Z_OK;
  // Each round writes at most 16384 bytes and appends as many as were produced, which is the
  // buffer size less avail_out. A text of 40000 bytes takes three rounds of 16384, 16384 and 7232
  // bytes. Any code other than Z_OK, the normal end included, leaves the loop.
  while (Code == Z_OK) {
    Stream.next_out = reinterpret_cast<Bytef*>(Buffer);
    Stream.avail_out = sizeof Buffer;
    Code = inflate(&Stream, Z_NO_FLUSH);
    Out.append(Buffer, static_cast<qsizetype>(sizeof Buffer - Stream.avail_out));
    if (Code == Z_BUF_ERROR && Stream.avail_in == 0) break;  // input ended before the stream did
  }
  // Comes before the result is judged, so a damaged stream also gives back what inflateInit
  // allocated.
  inflateEnd(&Stream);
  // Only Z_STREAM_END shows that the stream was complete and its checksum matched. Bytes already
  // collected from a broken stream are thrown away rather than shown as a shortened text.
  if (Code != Z_STREAM_END) return std::nullopt;
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // more input. ConvertInitialBom keeps a leading U+FEFF in the text, so the snapshot comes back
  // with the characters it was made from.
  QStringDecoder Decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString Text = Decoder(Out);
  // The decoding takes place in the assignment to Text, so the error state means something only
  // after it.
  if (Decoder.hasError()) return std::nullopt;
  return Text;
}

// Gives the SHA-256 digest as 32 raw bytes, not as hex text. It takes UTF-8 so that save can hash
// the bytes it has already made for the stored length.
QByteArray utf8_digest(const QByteArray& Utf8) {
  unsigned char Digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(Utf8.constData()), static_cast<size_t>(Utf8.size()), Digest);
  return QByteArray(reinterpret_cast<const char*>(Digest), SHA256_DIGEST_LENGTH);
}

}  // namespace

// Reading a row, the check for newer content and the result of a save all hash the UTF-8 form with
// the same function, so their digests can be compared directly.
QByteArray ProposalRepository::content_digest(const QString& ContentHtml) { return utf8_digest(ContentHtml.toUtf8()); }

ProposalRepository::ProposalRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_proposal_store_schema)) {}

// Builds on row_to_heading, so the columns that full rows and headings share are mapped in one
// place. It needs a row with all of the table's columns, as SELECT * gives.
Proposal ProposalRepository::row_to_proposal(const db::Statement& Row) {
  using namespace proposal;
  Proposal P = row_to_heading(Row);
  P.ContentHtml = Row.text(QStringLiteral("ContentHtml"));
  // Remembers what the database held at this read. It must stay as it is while the caller edits
  // ContentHtml, because save compares it with the text stored by then to tell whether somebody
  // else changed the row.
  P.StoredContentDigest = content_digest(P.ContentHtml);
  P.ThemeName = resolve_theme_name(Row.text(QStringLiteral("ThemeName")));
  P.CustomSectionNames = section_names_from_json(Row.text(QStringLiteral("CustomSectionNames")));
  // A NULL margin reads as the default, while a stored 0 is kept, because value_or replaces only a
  // missing value.
  P.MarginTopCm = Row.optional_real(QStringLiteral("MarginTopCm")).value_or(DEFAULT_MARGIN_TOP_CM);
  P.MarginBottomCm = Row.optional_real(QStringLiteral("MarginBottomCm")).value_or(DEFAULT_MARGIN_BOTTOM_CM);
  P.MarginLeftCm = Row.optional_real(QStringLiteral("MarginLeftCm")).value_or(DEFAULT_MARGIN_LEFT_CM);
  P.MarginRightCm = Row.optional_real(QStringLiteral("MarginRightCm")).value_or(DEFAULT_MARGIN_RIGHT_CM);
  P.HeaderText = added_text(Row, QStringLiteral("HeaderText")).value_or(QString::fromUtf8(DEFAULT_HEADER_TEXT));
  P.FooterText = added_text(Row, QStringLiteral("FooterText")).value_or(QString::fromUtf8(DEFAULT_FOOTER_TEXT));
  P.ShowPageNumbers = added_flag(Row, QStringLiteral("ShowPageNumbers"), DEFAULT_SHOW_PAGE_NUMBERS);
  P.ImportedFrom = added_text(Row, QStringLiteral("ImportedFrom")).value_or(QString::fromUtf8(DEFAULT_IMPORTED_FROM));
  P.PreserveSourceFormatting =
      added_flag(Row, QStringLiteral("PreserveSourceFormatting"), DEFAULT_PRESERVE_SOURCE_FORMATTING);
  P.ImportKind = added_text(Row, QStringLiteral("ImportKind")).value_or(QString());
  P.ImportPlanJson = added_text(Row, QStringLiteral("ImportPlanJson")).value_or(QString());
  P.TemplateId = added_text(Row, QStringLiteral("TemplateId")).value_or(QString());
  return P;
}

// Leaves Record unchanged. A caller that goes on working with the record needs Stored, which
// receives the new stamp and digest, or should use save_in_place, which takes them over.
std::int64_t ProposalRepository::save(const Proposal& Record, Saved* Stored) const {
  // One clock reading serves the row, a kept version and the Saved result, so the stamp given to
  // the caller equals the stored one.
  const QString Now = now_text();
  const QString SectionNames = section_names_to_json(Record.CustomSectionNames);
  // Made once for both the stored length and the digest. The length counts bytes and not
  // characters: a text of the single letter "é" has length 2.
  const QByteArray ContentUtf8 = Record.ContentHtml.toUtf8();
  // Bound by position, so a new column needs its place here and in both statements below. These
  // are 21 values; the INSERT adds CreatedAt and UpdatedAt, the UPDATE adds UpdatedAt and Id,
  // which makes 23 placeholders in each.
  std::vector<db::Value> Values{
      text_value(Record.OrganizationId),
      Record.GrantCallId ? db::Value(qlonglong(*Record.GrantCallId)) : db::Value(),
      text_value(Record.Title),
      text_value(Record.DonorName),
      text_value(Record.ContentHtml),
      text_value(Record.Status),
      text_value(Record.ThemeName),
      SectionNames,
      Record.MarginTopCm,
      Record.MarginBottomCm,
      Record.MarginLeftCm,
      Record.MarginRightCm,
      text_value(Record.HeaderText),
      text_value(Record.FooterText),
      flag_value(Record.ShowPageNumbers),
      text_value(Record.ImportedFrom),
      flag_value(Record.PreserveSourceFormatting),
      text_value(Record.ImportKind),
      text_value(Record.ImportPlanJson),
      text_value(Record.TemplateId),
      // The length the table's triggers would store, so that they have nothing to write again.
      qlonglong(ContentUtf8.size()),
  };
  // The content that the update replaces although it changed after the record was read (or last
  // saved); kept as a version before the update, in its transaction.
  struct KeptVersion {
    std::int64_t VersionNumber = 0;
    // The stamp the row carried before this save replaced it, needed for the log entry.
    QString StoredAt;
  };
  // Set by the function below while the transaction is open and looked at after it has ended; it
  // stays empty when no version had to be kept.
  std::optional<KeptVersion> Kept;
  // Works on the connection it is handed. One opened here would stand outside the save's
  // transaction, and the version could then remain although the save itself failed.
  const auto KeepNewerContent = [&](db::Connection& Conn, std::int64_t RowId) {
    const bool HasDigest = !Record.StoredContentDigest.isEmpty();
    // A record with neither a digest nor a stamp offers nothing to compare the stored row with, so
    // no version is made.
    if (!HasDigest && Record.UpdatedAt.isEmpty()) return;
    auto Row = Conn.prepare(QStringLiteral("SELECT UpdatedAt, ContentHtml FROM proposals WHERE Id=?"));
    Row.bind(1, qlonglong(RowId));
    // Without a row there is no text to keep; the UPDATE that follows finds nothing either, and
    // that is what ProposalNotFoundError reports.
    if (!Row.step()) return;
    const QString StoredAt = Row.text(QStringLiteral("UpdatedAt"));
    const QString StoredContent = Row.text(QStringLiteral("ContentHtml"));
    // Replacing a text by the same text loses nothing, whatever the digest or the stamps say.
    if (StoredContent == Record.ContentHtml) return;
    // UpdatedAt is kept to the second and another program may change the text without touching
    // it: only the content itself tells that it changed since it was read.
    const bool IsChangedSinceRead =
        HasDigest ? content_digest(StoredContent) != Record.StoredContentDigest : StoredAt != Record.UpdatedAt;
    // For example, a record is read with text A, another window stores B, and this save brings C:
    // the digest of B differs from that of A, so B is kept. If the row still holds A, saving C is
    // an ordinary edit and makes no version.
    if (!IsChangedSinceRead) return;
    // The last two arguments mark the version as neither manual nor pinned, so it counts among the
    // automatic ones and may be pruned in time.
    const auto Inserted =
        insert_version(Conn, RowId, StoredContent, QString::fromUtf8(OVERWRITE_VERSION_LABEL),
                       QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_BEFORE_OVERWRITE),
                       QString::fromUtf8(OVERWRITE_VERSION_CREATED_BY), Now, false, false);
    // The tuple holds the row's id, the version number and the word count, in that order; the log
    // names the version by its number.
    Kept = KeptVersion{std::get<1>(Inserted), StoredAt};
  };
  // A record that brings its own CreatedAt keeps it when inserted, and one without gets Now. The
  // UPDATE does not touch that column.
  const std::int64_t RowId = store_access::insert_or_update<ProposalNotFoundError>(
      DbPath, Record.Id,
      {QStringLiteral("INSERT INTO proposals (OrganizationId, GrantCallId, Title, DonorName, ContentHtml, Status, "
                      "ThemeName, CustomSectionNames, MarginTopCm, MarginBottomCm, MarginLeftCm, MarginRightCm, "
                      "HeaderText, FooterText, ShowPageNumbers, ImportedFrom, PreserveSourceFormatting, ImportKind, "
                      "ImportPlanJson, TemplateId, ContentBytes, CreatedAt, UpdatedAt) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
       QStringLiteral("UPDATE proposals SET OrganizationId=?, GrantCallId=?, Title=?, DonorName=?, ContentHtml=?, "
                      "Status=?, ThemeName=?, CustomSectionNames=?, MarginTopCm=?, MarginBottomCm=?, "
                      "MarginLeftCm=?, MarginRightCm=?, HeaderText=?, FooterText=?, ShowPageNumbers=?, "
                      "ImportedFrom=?, PreserveSourceFormatting=?, ImportKind=?, ImportPlanJson=?, TemplateId=?, "
                      "ContentBytes=?, UpdatedAt=? WHERE Id=?"),
       std::move(Values), Record.CreatedAt.isEmpty() ? Now : Record.CreatedAt, Now, KeepNewerContent},
      QStringLiteral("The proposal could not be saved because it no longer exists in the database (id %1); it may "
                     "have been deleted. Your changes were not stored: copy your text into a new proposal to keep "
                     "it.")
          .arg(Record.Id.value_or(0)));
  // Reached only when the call above did not throw, so a failed save is not counted as a write.
  count_writes({RowId});
  if (Kept) {
    log_exception(QStringLiteral("saving a proposal"),
                  QStringLiteral("Proposal %1 was saved from a copy read at %2, but another window, copy of "
                                 "Quillora or program had changed its stored text since (the row was last saved at "
                                 "%3). The newer stored text was kept as version %4 before the save.\n")
                      .arg(RowId)
                      .arg(Record.UpdatedAt.isEmpty() ? QStringLiteral("an unknown time") : Record.UpdatedAt,
                           Kept->StoredAt)
                      .arg(Kept->VersionNumber));
    // A save adds an automatic version only when it kept one, so only then can the number of them
    // have grown past the limit.
    prune_auto_versions(RowId);
  }
  if (Stored != nullptr) *Stored = Saved{Now, utf8_digest(ContentUtf8)};
  return RowId;
}

// Saves and then brings the record up to what is now stored. Without the new digest, the next save
// would compare the row with the text of the first read, take this save's own text for a change
// made elsewhere and keep it as a version. The stamp and digest are set only after save returns,
// so a save that throws leaves the record as it was.
std::int64_t ProposalRepository::save_in_place(Proposal& Record) const {
  Saved Stored;
  Record.Id = save(Record, &Stored);
  Record.UpdatedAt = std::move(Stored.UpdatedAt);
  Record.StoredContentDigest = std::move(Stored.ContentDigest);
  return *Record.Id;
}

std::optional<Proposal> ProposalRepository::get_by_id(std::int64_t Id) const {
  return store_access::select_one(DbPath, QStringLiteral("SELECT * FROM proposals WHERE Id=?"), {qlonglong(Id)},
                                  &row_to_proposal);
}

std::optional<Proposal> ProposalRepository::get_by_grant_call_id(std::int64_t GrantCallId) const {
  // Several proposals may belong to one call. The one updated last is taken and, among equal
  // stamps, the one with the lowest Id, the same choice that the methods for many calls make.
  return store_access::select_one(
      DbPath, QStringLiteral("SELECT * FROM proposals WHERE GrantCallId=? ORDER BY UpdatedAt DESC, Id LIMIT 1"),
      {qlonglong(GrantCallId)}, &row_to_proposal);
}

std::map<std::int64_t, Proposal> ProposalRepository::latest_by_grant_call_ids(
    const std::vector<std::int64_t>& GrantCallIds) const {
  std::map<std::int64_t, Proposal> Latest;
  for (std::size_t Start = 0; Start < GrantCallIds.size(); Start += ID_SLICE) {
    std::vector<db::Value> Params;
    QStringList Marks;
    bind_id_slice(GrantCallIds, Start, Params, Marks);
    const std::vector<Proposal> Rows = store_access::select_all(
        DbPath,
        QStringLiteral("SELECT * FROM proposals WHERE GrantCallId IN (") + Marks.join(QLatin1Char(',')) +
            QStringLiteral(") ORDER BY UpdatedAt DESC, Id"),
        Params, &row_to_proposal);
    // Rows arrive newest first and try_emplace keeps the entry that is already there, so each call
    // ends with its newest proposal. If call 4 has rows stamped 10:05 and 09:30, the second is
    // ignored. The slices divide the call ids, so one query sees all proposals of a call together.
    for (const Proposal& Row : Rows) Latest.try_emplace(*Row.GrantCallId, Row);
  }
  return Latest;
}

std::map<std::int64_t, Proposal> ProposalRepository::latest_contents_by_grant_call_ids(
    const std::vector<std::int64_t>& GrantCallIds) const {
  std::map<std::int64_t, Proposal> Latest;
  visit_latest_contents_by_grant_call_ids(
      GrantCallIds, [](const LinkedContent&) { return true; },
      [&](const LinkedContent& Linked, QByteArrayView ContentHtml) {
        // Only the id, the grant call, the stamp and the content are filled in. The record is for
        // reading: saving it would write its blank title, status and other fields over the row.
        Proposal Item;
        Item.Id = Linked.ProposalId;
        Item.GrantCallId = Linked.GrantCallId;
        Item.UpdatedAt = Linked.UpdatedAt;
        // The bytes belong to the visit and are gone after it, so the text is copied into a
        // QString here.
        Item.ContentHtml = QString::fromUtf8(ContentHtml);
        Latest.insert_or_assign(Linked.GrantCallId, std::move(Item));
      });
  return Latest;
}

// Runs two queries for each slice of ids: the first picks the newest proposal of each call, the
// second reads the contents. Wants is asked between them, knowing the stamp and the length, so a
// caller can decline a content before it is loaded. Both callbacks run while the read transaction
// is open, and the visits follow the order in which the database yields the rows, not that of
// GrantCallIds.
void ProposalRepository::visit_latest_contents_by_grant_call_ids(
    const std::vector<std::int64_t>& GrantCallIds, const std::function<bool(const LinkedContent&)>& Wants,
    const std::function<void(const LinkedContent&, const QByteArray& ContentHtmlUtf8)>& Visit) const {
  if (GrantCallIds.empty()) return;
  db::Connection Conn = store_access::open_for_reading(DbPath);
  // Both queries run in this one transaction and so see the same state of the database. Otherwise
  // a save between them could pair the stamp of the old text with the new text.
  db::Transaction T(Conn, db::Transaction::Mode::Deferred);
  for (std::size_t Start = 0; Start < GrantCallIds.size(); Start += ID_SLICE) {
    std::vector<db::Value> Params;
    QStringList Marks;
    bind_id_slice(GrantCallIds, Start, Params, Marks);
    // First the choice, in the order latest_by_grant_call_ids sorts by, from the index of the
    // short columns and the stored length alone: no row's content is walked.
    auto Order = Conn.prepare(QStringLiteral("SELECT Id, GrantCallId, UpdatedAt, ContentBytes "
                                             "FROM proposals INDEXED BY ix_proposals_grant_call_updated "
                                             "WHERE GrantCallId IN (") +
                              Marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY UpdatedAt DESC, Id"));
    Order.bind_all(Params);
    std::map<std::int64_t, LinkedContent> Chosen;  // by grant call
    while (Order.step()) {
      // The value can be taken without a test, since a NULL GrantCallId does not match an IN list.
      const std::int64_t CallId = *Order.optional_integer(QStringLiteral("GrantCallId"));
      // The first row of a call is its newest, so the later ones are passed over.
      if (Chosen.contains(CallId)) continue;
      // A length that is NULL is reported as 0, so a ContentBytes of 0 does not prove that the
      // content is empty.
      Chosen.emplace(CallId,
                     LinkedContent{.GrantCallId = CallId,
                                   .ProposalId = Order.integer(QStringLiteral("Id")),
                                   .UpdatedAt = Order.text(QStringLiteral("UpdatedAt")),
                                   .ContentBytes = Order.optional_integer(QStringLiteral("ContentBytes")).value_or(0)});
    }
    // Then the content of the chosen proposals that are wanted, each handed on as it is read.
    std::map<std::int64_t, const LinkedContent*> Wanted;  // by proposal
    // Wanted holds pointers into Chosen. They stay valid because Chosen is complete by now, and a
    // std::map does not move its entries.
    for (const auto& [CallId, Linked] : Chosen) {
      if (Wants(Linked)) Wanted.emplace(Linked.ProposalId, &Linked);
    }
    // Goes on to the next slice rather than returning, since that one may still hold wanted
    // contents.
    if (Wanted.empty()) continue;
    std::vector<db::Value> WantedIds;
    QStringList WantedMarks;
    for (const auto& [ProposalId, Linked] : Wanted) {
      WantedIds.emplace_back(qlonglong(ProposalId));
      WantedMarks << QStringLiteral("?");
    }
    auto Contents = Conn.prepare(QStringLiteral("SELECT Id, ContentHtml FROM proposals WHERE Id IN (") +
                                 WantedMarks.join(QLatin1Char(',')) + QStringLiteral(")"));
    Contents.bind_all(WantedIds);
    while (Contents.step()) {
      const auto Found = Wanted.find(Contents.integer(QStringLiteral("Id")));
      if (Found == Wanted.end()) continue;
      // Taken as stored bytes, so a visitor that can work with UTF-8 is spared a conversion to
      // QString and back.
      const QByteArray ContentHtml = Contents.blob(QStringLiteral("ContentHtml"));
      Visit(*Found->second, ContentHtml);
    }
  }
}

namespace {

// The rows each database's proposals were last written at by this process, and the count of all
// those writes.
struct WriteRecord {
  // Guards both members below. Repositories on different threads share this record, so it is held
  // for each look and each change.
  std::mutex Lock;
  // Rises by one with every counted row and never goes back. It spans all databases, so a number
  // is not used twice in the process.
  std::uint64_t Count = 0;
  // Leads from the database path and the proposal's id to the value Count took at that row's last
  // write. Deleted proposals keep their entries.
  std::map<QString, std::unordered_map<std::int64_t, std::uint64_t>> LastByDatabase;
};

WriteRecord& write_record() {
  // Made at the first use and shared by the whole process; C++ lets only one thread construct a
  // local static while others wait.
  static WriteRecord Record;
  return Record;
}

}  // namespace

// Serves as a mark to take before reading: a proposal whose last_write_of is greater was written
// afterwards. If the mark is 7 and proposal 3 is then saved, its last write becomes 8 or more.
std::uint64_t ProposalRepository::writes_so_far() {
  WriteRecord& Record = write_record();
  const std::lock_guard Hold(Record.Lock);
  return Record.Count;
}

// Returns 0 when this process has counted no write of the proposal in this database; real numbers
// start at 1. The database is told apart by the text of DbPath. Writes by other processes do not
// show here.
std::uint64_t ProposalRepository::last_write_of(std::int64_t ProposalId) const {
  WriteRecord& Record = write_record();
  const std::lock_guard Hold(Record.Lock);
  const auto Database = Record.LastByDatabase.find(DbPath);
  if (Database == Record.LastByDatabase.end()) return 0;
  const auto Found = Database->second.find(ProposalId);
  return Found != Database->second.end() ? Found->second : 0;
}

// Must follow the commit. Counted earlier, another thread could take the new mark, still read the
// old row and then find no later write that tells it to read again. Each id gets a number of its
// own: with Count at 7, the ids 3 and 5 get 8 and 9.
void ProposalRepository::count_writes(const std::vector<std::int64_t>& ProposalIds) const {
  WriteRecord& Record = write_record();
  const std::lock_guard Hold(Record.Lock);
  auto& Rows = Record.LastByDatabase[DbPath];
  for (const std::int64_t Id : ProposalIds) Rows.insert_or_assign(Id, ++Record.Count);
}

std::int64_t ProposalRepository::count_for_organization(const QString& OrganizationId) const {
  return store_access::with_rows(
      DbPath, QStringLiteral("SELECT COUNT(*) AS Total FROM proposals WHERE OrganizationId=?"), {OrganizationId},
      [](db::Statement& Row) { return Row.step() ? Row.integer(QStringLiteral("Total")) : std::int64_t(0); });
}

std::map<QString, std::int64_t> ProposalRepository::counts_by_organization() const {
  // An organisation without proposals is absent from the map rather than present with 0. The index
  // holds the organisations, so the groups can be counted without walking rows and their contents;
  // INDEXED BY makes the statement fail if that index cannot be used.
  return store_access::with_rows(
      DbPath,
      QStringLiteral("SELECT OrganizationId, COUNT(*) AS Total FROM proposals INDEXED BY "
                     "ix_proposals_organization_updated GROUP BY OrganizationId"),
      {}, [](db::Statement& Rows) {
        std::map<QString, std::int64_t> Counts;
        while (Rows.step()) Counts.emplace(Rows.text(QStringLiteral("OrganizationId")), Rows.integer(QStringLiteral("Total")));
        return Counts;
      });
}

std::vector<Proposal> ProposalRepository::list_all(const QString& OrganizationId) const {
  // An empty id means every organisation here, whereas delete_for_organization takes it for the
  // default one.
  if (OrganizationId.isEmpty())
    return store_access::select_all(DbPath, QStringLiteral("SELECT * FROM proposals ORDER BY UpdatedAt DESC, Id"), {},
                                    &row_to_proposal);
  return store_access::select_all(
      DbPath, QStringLiteral("SELECT * FROM proposals WHERE OrganizationId=? ORDER BY UpdatedAt DESC, Id"),
      {OrganizationId}, &row_to_proposal);
}

// Reads only columns that heading_columns names, so it works on those short rows as well as on
// full ones; a column added here has to be added there too. The content and its digest stay blank.
// A heading must not be passed to save, which would write the blank content over the stored text.
Proposal ProposalRepository::row_to_heading(const db::Statement& Row) {
  Proposal P;
  P.Id = Row.integer(QStringLiteral("Id"));
  P.OrganizationId = Row.text(QStringLiteral("OrganizationId"));
  P.GrantCallId = Row.optional_integer(QStringLiteral("GrantCallId"));
  P.Title = Row.text(QStringLiteral("Title"));
  P.DonorName = Row.text(QStringLiteral("DonorName"));
  P.Status = Row.text(QStringLiteral("Status"));
  P.CreatedAt = Row.text(QStringLiteral("CreatedAt"));
  P.UpdatedAt = Row.text(QStringLiteral("UpdatedAt"));
  return P;
}

namespace {

const QString& heading_columns() {
  static const QString Sql = QStringLiteral(
      "SELECT Id, OrganizationId, GrantCallId, Title, DonorName, Status, CreatedAt, UpdatedAt FROM proposals");
  return Sql;
}

}  // namespace

// Follows list_all in its order and in what an empty id means, but leaves the contents in the
// database, so its cost does not grow with the length of the proposals.
std::vector<Proposal> ProposalRepository::list_headings(const QString& OrganizationId) const {
  if (OrganizationId.isEmpty())
    return store_access::select_all(DbPath, heading_columns() + QStringLiteral(" ORDER BY UpdatedAt DESC, Id"), {},
                                    &row_to_heading);
  return store_access::select_all(
      DbPath, heading_columns() + QStringLiteral(" WHERE OrganizationId=? ORDER BY UpdatedAt DESC, Id"),
      {OrganizationId}, &row_to_heading);
}

// Limit holds for each organisation, not for the whole result: three organisations with a Limit of
// 5 give up to 15 headings. They come grouped in the order of OrganizationIds, newest first within
// each group, and are not merged by date.
std::vector<Proposal> ProposalRepository::latest_headings(const QStringList& OrganizationIds, std::size_t Limit) const {
  std::vector<Proposal> Out;
  if (OrganizationIds.isEmpty() || Limit == 0) return Out;
  db::Connection Conn = store_access::open_for_reading(DbPath);
  // One transaction around the loop shows all organisations in the same state, even when another
  // connection writes meanwhile.
  db::Transaction T(Conn, db::Transaction::Mode::Deferred);
  // Within one organisation the index holds exactly the listing's order (UpdatedAt newest first,
  // then the row id), so each organisation costs the rows it returns and no others.
  auto Rows = Conn.prepare(heading_columns() +
                           QStringLiteral(" INDEXED BY ix_proposals_organization_updated WHERE OrganizationId=? "
                                          "ORDER BY UpdatedAt DESC, Id LIMIT ?"));
  for (const QString& Organization : OrganizationIds) {
    Rows.reset();
    Rows.bind(1, Organization).bind(2, qlonglong(Limit));
    while (Rows.step()) Out.push_back(row_to_heading(Rows));
  }
  return Out;
}

std::vector<std::int64_t> ProposalRepository::delete_for_organization(const QString& OrganizationId) const {
  const QString Organization =
      OrganizationId.isEmpty() ? QString::fromLatin1(proposal::DEFAULT_ORGANIZATION_ID) : OrganizationId;
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  std::vector<std::int64_t> Ids;
  {
    // The ids are collected before anything is deleted, because the versions are found by them and
    // the caller and count_writes need them afterwards. The block ends this SELECT before rows of
    // the same table go.
    auto Rows = Conn.prepare(QStringLiteral("SELECT Id FROM proposals WHERE OrganizationId=? ORDER BY Id"));
    Rows.bind(1, Organization);
    while (Rows.step()) Ids.push_back(Rows.integer(QStringLiteral("Id")));
  }
  if (!Ids.empty()) {
    // Versions go before their proposals, so at no point does a version refer to a proposal that
    // is gone. The shared transaction makes both deletions take effect together.
    auto DeleteVersions = Conn.prepare(QStringLiteral("DELETE FROM proposal_versions WHERE ProposalId=?"));
    for (const std::int64_t Id : Ids) {
      DeleteVersions.reset();
      DeleteVersions.bind(1, qlonglong(Id)).run();
    }
    auto DeleteProposals = Conn.prepare(QStringLiteral("DELETE FROM proposals WHERE Id=?"));
    for (const std::int64_t Id : Ids) {
      DeleteProposals.reset();
      DeleteProposals.bind(1, qlonglong(Id)).run();
    }
  }
  T.commit();
  // A deletion counts as a write too, so whoever holds a copy of such a proposal finds a newer
  // last_write_of for it.
  count_writes(Ids);
  return Ids;
}

// Sets this one column and neither the content nor UpdatedAt, so the proposal keeps its place in
// the listings and the next save sees no foreign change. A record held in memory has to take over
// the new plan itself, or its next save writes the old one back.
void ProposalRepository::update_import_plan(std::int64_t ProposalId, const QString& PlanJson) const {
  store_access::update_existing<ProposalNotFoundError>(
      DbPath, QStringLiteral("UPDATE proposals SET ImportPlanJson=? WHERE Id=?"),
      {text_value(PlanJson), qlonglong(ProposalId)},
      QStringLiteral("The import plan could not be saved because the proposal no longer exists in the database (id "
                     "%1); it may have been deleted. Nothing was stored: import the document again to make a new "
                     "proposal.")
          .arg(ProposalId));
  count_writes({ProposalId});
}

// ---- version history ----

ProposalVersion ProposalRepository::row_to_version(const db::Statement& Row) {
  ProposalVersion V;
  V.Id = Row.integer(QStringLiteral("Id"));
  V.ProposalId = Row.integer(QStringLiteral("ProposalId"));
  V.VersionNumber = Row.integer(QStringLiteral("VersionNumber"));
  V.Label = Row.text(QStringLiteral("Label"));
  V.CreatedBy = Row.text(QStringLiteral("CreatedBy"));
  V.CreatedAt = Row.text(QStringLiteral("CreatedAt"));
  V.Trigger = Row.text(QStringLiteral("Trigger"));
  const std::optional<QString> Content = inflate_text(Row.blob(QStringLiteral("ContentCompressed")));
  V.ContentHtml = Content.value_or(QString());
  // A snapshot that cannot be read also leaves ContentHtml empty, so this flag is what tells it
  // from a version whose text really was empty.
  V.IsDamaged = !Content;
  V.WordCount = Row.integer(QStringLiteral("WordCount"));
  V.IsPinned = Row.integer(QStringLiteral("IsPinned")) != 0;
  V.IsManual = Row.integer(QStringLiteral("IsManual")) != 0;
  return V;
}

// Works inside the caller's transaction and does not commit, so the caller decides whether the
// version stays. Returns the new row's id, its number within the proposal and its word count.
std::tuple<std::int64_t, std::int64_t, std::int64_t> ProposalRepository::insert_version(
    db::Connection& Conn, std::int64_t ProposalId, const QString& ContentHtml, const QString& Label,
    const QString& Trigger, const QString& CreatedBy, const QString& CreatedAt, bool IsManual, bool IsPinned) {
  const std::int64_t Words = count_words(ContentHtml);
  const QByteArray Compressed = compress_text(ContentHtml);
  // Numbers run within a proposal and start at 1. With versions 2, 3 and 6 left, the next is 7:
  // gaps are not filled, and only the number of a deleted highest version comes up again.
  auto Next = Conn.prepare(QStringLiteral(
      "SELECT COALESCE(MAX(VersionNumber), 0) + 1 AS NextNumber FROM proposal_versions WHERE ProposalId=?"));
  Next.bind(1, qlonglong(ProposalId));
  // An aggregate query yields a row even for a proposal without versions, so the result of step
  // needs no test; MAX is NULL then, and COALESCE turns it into 0.
  Next.step();
  const std::int64_t Number = Next.integer(QStringLiteral("NextNumber"));
  Conn.run(QStringLiteral("INSERT INTO proposal_versions (ProposalId, VersionNumber, Label, CreatedBy, CreatedAt, "
                          "Trigger, ContentCompressed, WordCount, IsPinned, IsManual) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {qlonglong(ProposalId), qlonglong(Number), text_value(Label), text_value(CreatedBy), CreatedAt,
            text_value(Trigger), Compressed, qlonglong(Words), flag_value(IsPinned), flag_value(IsManual)});
  return {Conn.last_insert_rowid(), Number, Words};
}

// Keeps the text as it stands in Record, which need not have been saved to the proposal's row yet.
ProposalVersion ProposalRepository::create_version(const Proposal& Record, const QString& Label, const QString& Trigger,
                                                   const QString& CreatedBy, bool IsManual, bool IsPinned) const {
  // The Id links the version to its proposal, and a record that was never saved has none.
  if (!Record.Id) throw ProposalArgumentError(QStringLiteral("Cannot version an unsaved proposal."));
  const QString Now = now_text();

  ProposalVersion V;
  {
    // The surrounding block closes this transaction and connection before prune_auto_versions
    // opens its own.
    db::Connection Conn = store_access::open(DbPath);
    db::Transaction T(Conn);
    std::tie(V.Id, V.VersionNumber, V.WordCount) =
        insert_version(Conn, *Record.Id, Record.ContentHtml, Label, Trigger, CreatedBy, Now, IsManual, IsPinned);
    T.commit();
  }
  // The version is kept once its row is committed: trimming the oldest automatic ones is tidying
  // that the next version does again. Failing it here would tell the caller the version was not
  // kept, and a caller that keeps it again would store it twice.
  try {
    prune_auto_versions(*Record.Id);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("trimming old versions"),
                  QStringLiteral("Version %1 of proposal %2 was kept, but the oldest automatic versions could not "
                                 "be removed now (%3); the next version removes them.\n")
                      .arg(V.VersionNumber)
                      .arg(*Record.Id)
                      .arg(QString::fromUtf8(Error.what())));
  }

  // The result is put together from the arguments instead of being read back, which spares
  // inflating the text that was just compressed.
  V.ProposalId = *Record.Id;
  V.Label = Label;
  V.CreatedBy = CreatedBy;
  V.CreatedAt = Now;
  V.Trigger = Trigger;
  V.ContentHtml = Record.ContentHtml;
  V.IsPinned = IsPinned;
  V.IsManual = IsManual;
  return V;
}

// Manual and pinned versions are neither counted nor removed. The rest come with the lowest number
// first, so the surplus is cut from the oldest end: two above the limit means that the two lowest
// numbers go.
void ProposalRepository::prune_auto_versions(std::int64_t ProposalId) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  std::vector<std::int64_t> Ids;
  {
    auto Rows =
        Conn.prepare(QStringLiteral("SELECT Id FROM proposal_versions WHERE ProposalId=? AND IsManual=0 "
                                    "AND IsPinned=0 ORDER BY VersionNumber ASC"));
    Rows.bind(1, qlonglong(ProposalId));
    while (Rows.step()) Ids.push_back(Rows.integer(QStringLiteral("Id")));
  }
  // Computed with signed numbers, since the difference is negative below the limit; an unsigned
  // one would wrap round to a huge count.
  const auto Excess = static_cast<std::ptrdiff_t>(Ids.size()) - proposal::MAX_AUTO_VERSIONS_PER_PROPOSAL;
  if (Excess > 0) {
    auto Delete = Conn.prepare(QStringLiteral("DELETE FROM proposal_versions WHERE Id=?"));
    for (std::ptrdiff_t I = 0; I < Excess; ++I) {
      Delete.reset();
      Delete.bind(1, qlonglong(Ids[static_cast<std::size_t>(I)])).run();
    }
  }
  T.commit();
}

std::vector<ProposalVersion> ProposalRepository::list_versions(std::int64_t ProposalId) const {
  // Each row's text is inflated on the way, so the cost grows with the whole history. Damaged
  // versions stay in the list, marked as such.
  return store_access::select_all(
      DbPath, QStringLiteral("SELECT * FROM proposal_versions WHERE ProposalId=? ORDER BY VersionNumber DESC"),
      {qlonglong(ProposalId)}, &row_to_version);
}

std::optional<ProposalVersion> ProposalRepository::get_version(std::int64_t VersionId) const {
  return store_access::select_one(DbPath, QStringLiteral("SELECT * FROM proposal_versions WHERE Id=?"),
                                  {qlonglong(VersionId)}, &row_to_version);
}

void ProposalRepository::rename_version(std::int64_t VersionId, const QString& NewLabel) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  // The number of changed rows is not looked at, so an id that names no version changes nothing
  // and raises no error.
  Conn.run(QStringLiteral("UPDATE proposal_versions SET Label=? WHERE Id=?"),
           {text_value(NewLabel), qlonglong(VersionId)});
  T.commit();
}

// A pin takes an automatic version out of pruning. Removing it makes the version count again, but
// nothing is trimmed until the next pruning of its proposal.
void ProposalRepository::set_pinned(std::int64_t VersionId, bool IsPinned) const {
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("UPDATE proposal_versions SET IsPinned=? WHERE Id=?"),
           {flag_value(IsPinned), qlonglong(VersionId)});
  T.commit();
}

// An unknown id is passed over in silence. The check asks only whether the version is manual, so a
// pinned manual one can be deleted as well.
void ProposalRepository::delete_version(std::int64_t VersionId) const {
  const std::optional<ProposalVersion> Version = get_version(VersionId);
  if (!Version) return;
  if (!Version->IsManual) throw VersionNotDeletableError(QStringLiteral("Only manual versions can be deleted."));
  db::Connection Conn = store_access::open(DbPath);
  db::Transaction T(Conn);
  Conn.run(QStringLiteral("DELETE FROM proposal_versions WHERE Id=?"), {qlonglong(VersionId)});
  T.commit();
}

// Checks everything first and then writes in three steps: a snapshot of the current text, the
// save, and a version of the restored text. Each step commits on its own, so a failure leaves the
// earlier ones in place.
Proposal ProposalRepository::restore_version(std::int64_t ProposalId, std::int64_t VersionId,
                                             const QString& CreatedBy) const {
  const std::optional<Proposal> Current = get_by_id(ProposalId);
  const std::optional<ProposalVersion> Version = get_version(VersionId);
  // A version of another proposal is as absent from this one's history as a deleted version.
  if (!Current || !Version || Version->ProposalId != ProposalId)
    throw ProposalArgumentError(QStringLiteral("Proposal or version not found."));
  if (Version->IsDamaged)
    throw VersionDamagedError(
        QStringLiteral("Version %1 of this proposal cannot be restored: its saved copy in the database is damaged "
                       "and can no longer be read. The proposal was not changed; choose another version to restore.")
            .arg(Version->VersionNumber));
  // Comes before the save, so the text about to be replaced is in the history whatever happens
  // next. Adding it may prune the oldest automatic version, possibly the very one being restored;
  // that does no harm, as its text is already held in Version.
  create_version(*Current, QStringLiteral("Before restore (safety snapshot)"),
                 QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_RESTORE_SAFETY), CreatedBy);
  // Starts from the current record, so the title, margins and other settings stay and only the
  // text goes back. The digest comes along with it: if the row was changed since it was read
  // above, save keeps that newer text as a version.
  Proposal Restored = *Current;
  Restored.ContentHtml = Version->ContentHtml;
  save_in_place(Restored);
  // Makes the restored text the newest entry of the history too. Restored already carries the new
  // stamp and digest, so the caller can edit it and save it again.
  create_version(Restored, QStringLiteral("Restored from v") + QString::number(Version->VersionNumber),
                 QString::fromLatin1(proposal::VERSION_TRIGGER_RESTORED), CreatedBy);
  return Restored;
}

}  // namespace qz
