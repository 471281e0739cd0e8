// Fetching one call page and reading one call from it and the sources it points at.
#include "services/funders/scrape.h"
#include "core/crash_logger.h"

#include "core/secure_http.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QUrl>

namespace qz::fund_scrape {

namespace {

using namespace detail;

// Parts that the address lacks stay empty. Netloc keeps any user part and port as written, and the
// query and fragment are dropped.
struct SplitUrl {
  QString Scheme;
  QString Netloc;
  QString Path;
};

// The parts of a written address, taken from the text itself (never re-encoded).
SplitUrl split_url(const QString& Url) {
  // The first character must be a letter, so a relative address such as "/calls/1" leaves Scheme
  // empty and fails the https tests made on it.
  static const QRegularExpression SCHEME = regex::make(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
  SplitUrl Out;
  QString Rest = Url;
  if (const QRegularExpressionMatch M = SCHEME.match(Url); M.hasMatch()) {
    Out.Scheme = M.captured(1).toLower();
    Rest = Url.mid(M.capturedEnd(0));
  }
  if (Rest.startsWith(u"//")) {
    qsizetype End = Rest.size();
    for (const QChar C : {QChar(u'/'), QChar(u'?'), QChar(u'#')}) {
      const qsizetype P = Rest.indexOf(C, 2);
      if (P >= 0) End = std::min(End, P);
    }
    Out.Netloc = Rest.mid(2, End - 2);
    Rest = Rest.mid(End);
  }
  qsizetype End = Rest.size();
  for (const QChar C : {QChar(u'?'), QChar(u'#')}) {
    const qsizetype P = Rest.indexOf(C);
    if (P >= 0) End = std::min(End, P);
  }
  Out.Path = Rest.left(End);
  return Out;
}

// A transport failure that means the site was not reachable from here.
bool is_offline_reason(const QString& Reason) {
  // Matched as fragments in any letter case. One hit turns the error into OFFLINE in fetch_page;
  // without a hit the original error travels on.
  static const QStringList MARKS{QStringLiteral("timed out"), QStringLiteral("Name or service not known"),
                                 QStringLiteral("certificate"), QStringLiteral("SSL"), QStringLiteral("refused"),
                                 QStringLiteral("reset"), QStringLiteral("unreachable"), QStringLiteral("No route"),
                                 QStringLiteral("Remote end closed connection"), QStringLiteral("resolve"),
                                 QStringLiteral("connect")};
  for (const QString& M : MARKS)
    if (Reason.contains(M, Qt::CaseInsensitive)) return true;
  return false;
}

// Parameters are cut off and case is folded, so "Text/HTML; charset=utf-8" becomes "text/html". A
// missing or malformed value falls back to "text/plain", and a response with no headers gives
// empty text; in both cases kind_of then has to decide by the body and the path.
QString media_type(const HttpResponse& Response) {
  if (Response.headers().empty()) return {};
  static const QRegularExpression TYPE =
      regex::make(QStringLiteral("^[!#$%&'*+.^_`|~0-9a-z-]+/[!#$%&'*+.^_`|~0-9a-z-]+$"));
  const QString Raw = Response.header("Content-Type");
  const QString Type = text::strip(Raw.section(u';', 0, 0)).toLower();
  if (Type.isEmpty() || !regex::full_match(TYPE, Type)) return QStringLiteral("text/plain");
  return Type;
}

// Below this many code points the page may give up its place as main source to a longer extra
// source.
constexpr int SHORT_PAGE_CHARACTERS = 500;
// Applies twice: an extra source with less text is dropped, while a main source with less text
// fails the whole read.
constexpr int MIN_DESCRIPTION_CHARACTERS = 40;
constexpr int DESCRIPTION_CAP = 8000;
constexpr int MAX_EXTRA_READS = 2;

// Compared with case-folded link text, so entries must stay lower case. Overlapping cues each
// count: "How to apply" hits both "apply" and "how to apply".
const QStringList& OFFICIAL_CUES() {
  static const QStringList L{QStringLiteral("official"),         QStringLiteral("apply"),
                             QStringLiteral("application"),      QStringLiteral("guideline"),
                             QStringLiteral("call for"),         QStringLiteral("more information"),
                             QStringLiteral("for more details"), QStringLiteral("full details"),
                             QStringLiteral("read more about"),  QStringLiteral("visit the"),
                             QStringLiteral("learn more"),       QStringLiteral("eligibility"),
                             QStringLiteral("how to apply"),     QStringLiteral("website"),
                             QStringLiteral("register")};
  return L;
}

// Tested against the whole lower-cased address, so a word in the path or query rules a link out
// just as one in the host does.
const QStringList& NOT_OFFICIAL() {
  static const QStringList L{
      QStringLiteral("facebook."), QStringLiteral("twitter."), QStringLiteral("linkedin."), QStringLiteral("instagram."),
      QStringLiteral("youtube."), QStringLiteral("reddit."), QStringLiteral("google."), QStringLiteral("amazon."),
      QStringLiteral("wordpress."), QStringLiteral("x.com"), QStringLiteral("wa.me"), QStringLiteral("t.me"),
      QStringLiteral("bit.ly"), QStringLiteral("apple.com"), QStringLiteral("whatsapp"), QStringLiteral("telegram"),
      QStringLiteral("tumblr"), QStringLiteral("pinterest"), QStringLiteral("mailto:"), QStringLiteral("newsletter"),
      QStringLiteral("subscription"), QStringLiteral("share"), QStringLiteral("gravatar")};
  return L;
}

// One hit in the address or link text is enough; further hits do not raise a document's rank.
const QStringList& DOCUMENT_CUES() {
  static const QStringList L{QStringLiteral("call"),       QStringLiteral("guideline"), QStringLiteral("announcement"),
                             QStringLiteral("press"),      QStringLiteral("prospectus"), QStringLiteral("application"),
                             QStringLiteral("proposal"),   QStringLiteral("rfp"),       QStringLiteral("cfp"),
                             QStringLiteral("eoi"),        QStringLiteral("terms"),     QStringLiteral("brochure"),
                             QStringLiteral("notice"),     QStringLiteral("advert")};
  return L;
}

QString kind_label(const QString& Kind) {
  if (Kind == u"pdf") return QStringLiteral("the PDF");
  if (Kind == u"docx" || Kind == u"doc") return QStringLiteral("the Word file");
  return QStringLiteral("the page");
}

json_text::Json js(const QString& S) { return S.toStdString(); }

// Null, empty text and an empty list count as blank. False, zero and an empty object are real
// values, so fill_blanks neither skips nor replaces them.
bool is_blank(const json_text::Json& V) {
  return V.is_null() || (V.is_string() && V.get_ref<const std::string&>().empty()) || (V.is_array() && V.empty());
}

}  // namespace

FetchedPage fetch_page(const QString& Url, double TimeoutSeconds) {
  if (scheme_of(Url) != u"https") throw FundPageError(UNREADABLE);
  HttpRequest Request;
  Request.Url = Url;
  Request.Method = QStringLiteral("GET");
  Request.Headers.emplace_back("User-Agent", USER_AGENT);
  FetchedPage Page;
  try {
    // Asking for one byte over the limit lets an oversized body show itself: it arrives as
    // MAX_BODY_BYTES + 1 bytes and fails the size test below, instead of passing as a silently
    // shortened page.
    HttpResponse Response = secure_http::urlopen(Request, TimeoutSeconds, MAX_BODY_BYTES + 1);
    Page.Body = Response.read(MAX_BODY_BYTES + 1);
    Page.ContentType = media_type(Response);
    // The response's own address is preferred because relative links are later resolved against it
    // and hosts are compared with it.
    Page.Url = Response.url().isEmpty() ? Url : Response.url();
    Response.close();
  } catch (const HttpError&) {
    throw FundPageError(UNREADABLE);
  } catch (const UrlTimeoutError&) {
    throw FundPageError(OFFLINE);
  } catch (const UrlError& E) {
    if (is_offline_reason(E.reason())) throw FundPageError(OFFLINE);
    // Callers must expect this UrlError as well as FundPageError.
    throw;
  }
  if (Page.Body.isEmpty() || Page.Body.size() > MAX_BODY_BYTES) throw FundPageError(UNREADABLE);
  // The first scheme test saw only the requested address; the final one may differ after a
  // redirect.
  if (scheme_of(Page.Url) != u"https") throw FundPageError(UNREADABLE);
  return Page;
}

namespace detail {

QString scheme_of(const QString& Url) { return split_url(Url).Scheme; }
QString path_of(const QString& Url) { return split_url(Url).Path; }

// Applies the same empty and size limits as fetch_page, because the Fetch passed in may be another
// function. A PageLike must also carry its body as bytes; its missing address is filled from
// FallbackUrl and its missing type becomes empty.
FetchedPage as_page(const FetchResult& Value, const QString& FallbackUrl) {
  if (const auto* Page = std::get_if<FetchedPage>(&Value)) {
    if (Page->Body.isEmpty() || Page->Body.size() > MAX_BODY_BYTES) throw FundPageError(UNREADABLE);
    return *Page;
  }
  const PageLike& Like = std::get<PageLike>(Value);
  if (!Like.Body || !std::holds_alternative<QByteArray>(*Like.Body)) throw FundPageError(UNREADABLE);
  const QByteArray& Body = std::get<QByteArray>(*Like.Body);
  if (Body.isEmpty() || Body.size() > MAX_BODY_BYTES) throw FundPageError(UNREADABLE);
  FetchedPage Out;
  Out.Url = Like.Url && !Like.Url->isEmpty() ? *Like.Url : FallbackUrl;
  Out.ContentType = Like.ContentType.value_or(QString());
  Out.Body = Body;
  return Out;
}

QString host(const QString& Url) {
  QString Netloc = split_url(Url).Netloc.toLower();
  if (Netloc.startsWith(u"www.")) Netloc = Netloc.mid(4);
  return Netloc;
}

// The leading bytes outrank the declared type and the path, so a PDF sent as "text/plain" is still
// read as "pdf". With no body or type, as in pick_document, the path's ending alone decides, and
// anything unrecognised is "html".
QString kind_of(const QString& Url, const QString& ContentType, const QByteArray& Body) {
  if (Body.startsWith("%PDF")) return QStringLiteral("pdf");
  if (Body.startsWith("PK")) return QStringLiteral("docx");
  const QString Type = ContentType.toLower();
  const QString Path = path_of(Url).toLower();
  if (Type.contains(u"pdf") || Path.endsWith(u".pdf")) return QStringLiteral("pdf");
  if (Type.contains(u"wordprocessingml") || Path.endsWith(u".docx")) return QStringLiteral("docx");
  if (Type == u"application/msword" || Path.endsWith(u".doc")) return QStringLiteral("doc");
  return QStringLiteral("html");
}

QString absolute(const QString& Base, const QString& Href) {
  const QString Link = text::strip(Href);
  const QString Lower = Link.toLower();
  if (Link.isEmpty() || Lower.startsWith(u"#") || Lower.startsWith(u"javascript:") || Lower.startsWith(u"mailto:"))
    return {};
  const QString Resolved = QUrl(Base).resolved(QUrl(Link)).toString(QUrl::FullyEncoded);
  const QString Scheme = scheme_of(Resolved);
  return Scheme == u"http" || Scheme == u"https" ? Resolved : QString();
}

// The highest score wins and ties keep the earlier link. BestScore starts at 0 and must be
// exceeded, so a link without any cue is never chosen and the result may be empty.
QString pick_official(const QString& PageUrl, const std::vector<Link>& Links) {
  const QString Own = host(PageUrl);
  QString Best;
  int BestScore = 0;
  for (const auto& [Address, LinkText] : Links) {
    const QString Absolute = absolute(PageUrl, Address);
    if (Absolute.isEmpty() || host(Absolute) == Own) continue;
    if (scheme_of(Absolute) != u"https") continue;
    const QString Lower = Absolute.toLower();
    if (std::any_of(NOT_OFFICIAL().begin(), NOT_OFFICIAL().end(), [&](const QString& W) { return Lower.contains(W); }))
      continue;
    const QString Text = text::casefold(text::collapse(LinkText));
    if (Text.isEmpty() || text::code_point_length(Text) > 120) continue;
    int Score = 0;
    for (const QString& Cue : OFFICIAL_CUES())
      if (Text.contains(Cue)) ++Score;
    // The bonus lets a direct call to act beat several vague cues: "Apply now" scores 1 + 2 = 3,
    // "Learn more on the website" only 2.
    if (Text.contains(u"apply") || Text.contains(u"official")) Score += 2;
    if (Score > BestScore) {
      Best = Absolute;
      BestScore = Score;
    }
  }
  return Best;
}

// The first link with a document cue wins; failing that, the first other file link. Score 0 is the
// better one, so a cue link replaces an earlier plain file, but a second cue link does not replace
// the first. Empty Hosts means the page's own host only.
QString pick_document(const QString& PageUrl, const std::vector<Link>& Links, const QSet<QString>& Hosts) {
  static const QStringList SKIP{QStringLiteral("faq"),  QStringLiteral("privacy"),       QStringLiteral("cookie"),
                                QStringLiteral("logo"), QStringLiteral("annual-report"), QStringLiteral("annual report")};
  const QSet<QString> Allowed = Hosts.isEmpty() ? QSet<QString>{host(PageUrl)} : Hosts;
  QString Chosen;
  int ChosenScore = 99;
  for (const auto& [Address, LinkText] : Links) {
    const QString Absolute = absolute(PageUrl, Address);
    if (Absolute.isEmpty() || !Allowed.contains(host(Absolute))) continue;
    // A file read over plain http would be refused by the fetcher, and with it every other
    // file of the page: only https files are candidates.
    if (scheme_of(Absolute) != u"https") continue;
    if (kind_of(Absolute, QString()) == u"html") continue;
    const QString Blob = (Absolute + u' ' + LinkText).toLower();
    if (std::any_of(SKIP.begin(), SKIP.end(), [&](const QString& W) { return Blob.contains(W); })) continue;
    const int Score =
        std::any_of(DOCUMENT_CUES().begin(), DOCUMENT_CUES().end(), [&](const QString& W) { return Blob.contains(W); }) ? 0 : 1;
    if (Score < ChosenScore) {
      Chosen = Absolute;
      ChosenScore = Score;
    }
  }
  return Chosen;
}

// Any failure here is logged and becomes nullopt, so a broken extra source cannot spoil a main
// page that was read well.
std::optional<ReadSource> read_optional(const Fetch& FetchPage, const QString& Url) {
  ReadSource Source;
  FetchedPage Page;
  try {
    Page = as_page(FetchPage(Url), Url);
    Source.Kind = kind_of(Page.Url, Page.ContentType, Page.Body);
    Source.Text = text_from_body(Page.Body, Source.Kind);
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("fund_scrape: read_optional"));
    return std::nullopt;
  }
  if (text::code_point_length(Source.Text) < MIN_DESCRIPTION_CHARACTERS) return std::nullopt;
  Source.Url = Page.Url;
  std::vector<Link> Found;
  if (Source.Kind == u"html")
    for (const auto& [Address, LinkText] : links(Page.Body)) Found.emplace_back(absolute(Page.Url, Address), LinkText);
  // Set even when empty or when the source is not html, because extra_sources dereferences Links
  // without testing it.
  Source.Links = std::move(Found);
  return Source;
}

// The official site is read first because its host and links widen the search for a document. At
// most one official source and one document are added, and only feed funds look for an official
// site.
std::vector<ReadSource> extra_sources(const FundCall& Fund, const FetchedPage& Page, const Fetch& FetchPage) {
  std::vector<Link> PageLinks = links(Page.Body);
  QSet<QString> Hosts{host(Page.Url)};
  std::vector<ReadSource> Found;
  if (Fund.IsFromFeed()) {
    const QString OfficialUrl = pick_official(Page.Url, PageLinks);
    if (!OfficialUrl.isEmpty()) {
      if (std::optional<ReadSource> Official = read_optional(FetchPage, OfficialUrl)) {
        // Host and links must be taken before Official is moved into Found. The links are already
        // absolute, so resolving them again against Page.Url does not tie them to the wrong site.
        Hosts.insert(host(Official->Url));
        PageLinks.insert(PageLinks.end(), Official->Links->begin(), Official->Links->end());
        Found.push_back(std::move(*Official));
      }
    }
  }
  // The official link may itself be a file that pick_document would choose again; this keeps it
  // from being read twice.
  QSet<QString> Seen{Page.Url};
  for (const ReadSource& S : Found) Seen.insert(S.Url);
  const QString DocumentUrl = pick_document(Page.Url, PageLinks, Hosts);
  if (!DocumentUrl.isEmpty() && !Seen.contains(DocumentUrl) && Found.size() < MAX_EXTRA_READS) {
    // The kind is judged again from what actually came back, since an address ending in ".pdf" may
    // lead to a web page.
    if (std::optional<ReadSource> Document = read_optional(FetchPage, DocumentUrl); Document && Document->Kind != u"html")
      Found.push_back(std::move(*Document));
  }
  return Found;
}

// Values already present win, so the order of calls sets the priority of sources. The contains
// test comes first so that looking up a missing key does not insert a null.
void fill_blanks(json_text::Json& Into, const json_text::Json& From) {
  for (auto It = From.begin(); It != From.end(); ++It) {
    if (is_blank(It.value())) continue;
    if (!Into.contains(It.key()) || is_blank(Into[It.key()])) Into[It.key()] = It.value();
  }
}

}  // namespace detail

// Errors from the fund's own page reach the caller, unlike those of the extra sources.
json_text::Json scrape_fund(const FundCall& Fund, const Fetch& FetchPage) {
  const FetchedPage Page = as_page(FetchPage(Fund.DetailUrl()), Fund.DetailUrl());
  const QString Kind = kind_of(Page.Url, Page.ContentType, Page.Body);
  std::vector<ReadSource> Sources{ReadSource{Page.Url, Kind, text_from_body(Page.Body, Kind), std::nullopt}};
  if (Kind == u"html") {
    std::vector<ReadSource> Extra = extra_sources(Fund, Page, FetchPage);
    for (ReadSource& S : Extra) Sources.push_back(std::move(S));
  }
  std::size_t MainIndex = 0;
  const qsizetype PageLength = text::code_point_length(Sources[0].Text);
  // With a page of 300 characters, an official text of 200 and a PDF of 4000, the PDF becomes
  // main. If no extra is longer than the page, the page stays main, however short.
  if (PageLength < SHORT_PAGE_CHARACTERS && Sources.size() > 1) {
    std::size_t Longest = 1;
    qsizetype LongestLength = text::code_point_length(Sources[1].Text);
    for (std::size_t I = 2; I < Sources.size(); ++I) {
      const qsizetype L = text::code_point_length(Sources[I].Text);
      if (L > LongestLength) {
        Longest = I;
        LongestLength = L;
      }
    }
    if (LongestLength > PageLength) MainIndex = Longest;
  }
  // Main and Others point into Sources, so nothing may be added to or removed from it from here
  // on.
  const ReadSource& Main = Sources[MainIndex];
  if (text::code_point_length(Main.Text) < MIN_DESCRIPTION_CHARACTERS) throw FundPageError(UNREADABLE);
  std::vector<const ReadSource*> Others;
  for (std::size_t I = 0; I < Sources.size(); ++I)
    if (I != MainIndex) Others.push_back(&Sources[I]);

  json_text::Json Overlay = parse_call_text(Main.Text);
  // The main source's fields take precedence; the others fill remaining gaps in reading order.
  for (const ReadSource* S : Others) fill_blanks(Overlay, parse_call_text(S->Text));

  QString Description = text::cut(Main.Text, DESCRIPTION_CAP);
  for (const ReadSource* S : Others) {
    const qsizetype Room = DESCRIPTION_CAP - text::code_point_length(Description);
    // A remainder under 200 would hold little beyond the heading. A main text of 5000 leaves 3000
    // for the next block, heading included; one of 7900 ends the loop at once.
    if (Room < 200) break;
    const QString Block = QStringLiteral("\n\nFrom ") + kind_label(S->Kind) + u' ' + S->Url + QStringLiteral(":\n") + S->Text;
    Description += text::cut(Block, Room);
  }
  // Lists each source other than the main one, even if its text found no room in the description.
  // When an extra source became main, the fund's page appears here.
  json_text::Json Attachments = json_text::Json::array();
  for (const ReadSource* S : Others) {
    json_text::Json A = json_text::Json::object();
    A["url"] = js(S->Url);
    A["kind"] = js(S->Kind);
    Attachments.push_back(std::move(A));
  }
  // Written after the merge, so these four keys replace any parsed values of the same name.
  Overlay["description"] = js(Description);
  Overlay["source_kind"] = js(Main.Kind);
  Overlay["source_url"] = js(Main.Url);
  Overlay["attachments"] = std::move(Attachments);
  return Overlay;
}

}  // namespace qz::fund_scrape
