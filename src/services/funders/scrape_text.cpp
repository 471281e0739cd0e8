// The readable text and the links of fetched content: web pages through our own tokenizer and
// the page reader, PDFs through the PDF adapter, Word files through the DOCX layer, legacy Word
// files through the import converter chain.
#include "services/import/readers/text_extractor.h"
#include "core/crash_logger.h"
#include "core/temp_work_folder.h"
#include "services/docx/document.h"
#include "services/funders/scrape.h"
#include "services/import/readers/file_types.h"
#include "services/import/readers/pdf_document.h"
#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <optional>

namespace qz::fund_scrape {

namespace {

// Turns fetched bytes into clean text and, for web pages, a list of links. text_from_body picks
// the reader by kind; PDF and legacy Word bodies go through a file in a temporary folder, while
// DOCX bytes are opened in memory. For markup, PageReader gathers input in feed and does its work
// in close, where run cuts it into tags and text and the handle_ methods decide what is kept, so
// its text and Links are filled after close. A failed read becomes a FundPageError, but links logs
// it and returns an empty list.
QSet<QString> set_of(std::initializer_list<const char*> Items) {
  QSet<QString> Out;
  for (const char* I : Items) Out.insert(QString::fromLatin1(I));
  return Out;
}

const QSet<QString>& ALWAYS_SKIPPED() {
  static const QSet<QString> R = set_of({"script", "style", "noscript", "template", "svg", "iframe"});
  return R;
}
const QSet<QString>& CHROME() {
  static const QSet<QString> R = set_of({"nav", "header", "footer", "aside", "form", "button", "select", "dialog"});
  return R;
}
const QSet<QString>& CHROME_ROLES() {
  static const QSet<QString> R = set_of({"navigation", "banner", "contentinfo", "menu", "menubar", "search", "dialog"});
  return R;
}
const QSet<QString>& CONTENT() {
  static const QSet<QString> R = set_of({"main", "article"});
  return R;
}
// Elements without an end tag. One missing here would raise its open count at each use, and with a
// hidden attribute it would start a skipped region that nothing closes.
const QSet<QString>& VOID_TAGS() {
  static const QSet<QString> R = set_of(
      {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"});
  return R;
}
const QSet<QString>& BREAKS() {
  static const QSet<QString> R = set_of(
      {"p", "div", "section", "li", "tr", "td", "dt", "dd", "h1", "h2", "h3", "h4", "h5", "h6", "br"});
  return R;
}

constexpr int MIN_CONTENT_CHARACTERS = 200;
constexpr int REPEATED_LINE_CHARACTERS = 60;
constexpr int PDF_PAGE_LIMIT = 30;

bool is_ascii_letter(QChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
// The separators of the tokenizer: the ASCII white space of markup.
bool is_tag_space(QChar C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\f'; }

QString decoded(QStringView Text) {
  const QString S = Text.toString();
  return S.contains(u'&') ? html::unescape(S) : S;
}

QString lower_ascii(QStringView Text) {
  QString Out = Text.toString();
  for (QChar& C : Out)
    if (C >= u'A' && C <= u'Z') C = QChar(C.unicode() + 32);
  return Out;
}

}  // namespace

// One pass: lines end at every line boundary, white space runs inside a line become one space,
// and an empty line is kept only after a line of text and never twice in a row.
QString clean_text(const QString& Text) {
  const QChar* P = Text.constData();
  const qsizetype N = Text.size();
  QString Out(N, Qt::Uninitialized);
  QChar* W = Out.data();
  qsizetype Size = 0;
  qsizetype Lines = 0;
  bool IsLastEmpty = false;
  qsizetype I = 0;
  for (;;) {
    const qsizetype Mark = Size;
    // A separator before the line; it is taken back when the line has no text. The output is
    // never longer than the input: every separator stands for a boundary read.
    if (Lines > 0) W[Size++] = u'\n';
    bool HasContent = false;
    bool IsSpacePending = false;
    while (I < N) {
      const char16_t C = P[I].unicode();
      if (C == u'\n' || C == u'\r' || C == 0x0B || C == 0x0C || C == 0x1C || C == 0x1D || C == 0x1E || C == 0x85 ||
          C == 0x2028 || C == 0x2029)
        break;
      if (text::is_space(char32_t(C))) {
        // Pending only after text, so leading space is lost; the space itself is written when the
        // next visible character arrives, so trailing space is lost too.
        IsSpacePending = HasContent;
      } else {
        if (IsSpacePending) W[Size++] = u' ';
        IsSpacePending = false;
        HasContent = true;
        W[Size++] = P[I];
      }
      ++I;
    }
    const bool IsEnd = I >= N;
    // A carriage return followed by a line feed is one boundary; counted as two it would make a
    // blank line after each line.
    if (!IsEnd) I += (P[I] == u'\r' && I + 1 < N && P[I + 1] == u'\n') ? 2 : 1;
    if (HasContent) {
      IsLastEmpty = false;
      ++Lines;
    } else {
      // Takes back the separator. For "a\n\n\nb" the first empty line leaves one "\n", the second
      // leaves nothing, and the separator before "b" completes "a\n\nb". Empty lines before any
      // text leave nothing, as Lines is still 0.
      Size = Mark;
      if (Lines > 0 && !IsLastEmpty) {
        W[Size++] = u'\n';
        IsLastEmpty = true;
        ++Lines;
      }
    }
    if (IsEnd) break;
  }
  Out.truncate(Size);
  // Input that ends in a line break leaves one trailing "\n", which goes here.
  return text::strip(Out);
}

namespace detail {

// ---- the tokenizer and the page reader ------------------------------------------------------

void PageReader::feed(const QString& Text) { pending_ += Text; }

// Parsing the joined input here lets a tag split over two feed calls be read whole. pending_ is
// emptied before run, so a second close without new input adds nothing.
void PageReader::close() {
  const QString Input = std::exchange(pending_, QString());
  run(Input);
}

// One pass over the markup, left to right, with no recursion: start tags with their
// attributes (a "/>" ending gives the end tag at once), end tags, text with its character
// references decoded, and the raw content of script and style. Comments, declarations and
// processing instructions are passed over. Nothing is inferred: an end tag that never comes is
// never made up. Markup cut off at the end of the input is read as text.
void PageReader::run(QStringView In) {
  const qsizetype N = In.size();
  qsizetype I = 0;
  QString RawTag;
  while (I < N) {
    if (!RawTag.isEmpty()) {
      qsizetype J = I;
      qsizetype End = -1;
      while ((J = In.indexOf(u"</", J)) >= 0) {
        // The name must end right there, so "</scripts>" does not close script. Without a match,
        // the rest of the input is raw content.
        const qsizetype NameEnd = J + 2 + RawTag.size();
        if (NameEnd <= N && In.mid(J + 2, RawTag.size()).compare(RawTag, Qt::CaseInsensitive) == 0 &&
            (NameEnd == N || is_tag_space(In[NameEnd]) || In[NameEnd] == u'>' || In[NameEnd] == u'/')) {
          End = J;
          break;
        }
        J += 2;
      }
      const qsizetype Stop = End < 0 ? N : End;
      if (Stop > I) handle_data(In.mid(I, Stop - I).toString());
      I = Stop;
      RawTag.clear();
      continue;
    }
    const qsizetype Lt = In.indexOf(u'<', I);
    if (Lt < 0) {
      handle_data(decoded(In.mid(I)));
      break;
    }
    if (Lt > I) handle_data(decoded(In.mid(I, Lt - I)));
    I = Lt;
    const QChar Next = I + 1 < N ? In[I + 1] : QChar();
    if (is_ascii_letter(Next)) {
      // A start tag: the name, then attributes, quoted values may hold ">".
      qsizetype P = I + 1;
      while (P < N && !is_tag_space(In[P]) && In[P] != u'/' && In[P] != u'>') ++P;
      const QString Name = lower_ascii(In.mid(I + 1, P - I - 1));
      std::vector<std::pair<QString, QString>> Attrs;
      bool IsClosed = false;
      bool IsSelfClosing = false;
      while (P < N) {
        while (P < N && is_tag_space(In[P])) ++P;
        if (P >= N) break;
        if (In[P] == u'>') {
          IsClosed = true;
          ++P;
          break;
        }
        if (In[P] == u'/') {
          if (P + 1 < N && In[P + 1] == u'>') {
            IsSelfClosing = true;
            IsClosed = true;
            P += 2;
            break;
          }
          ++P;
          continue;
        }
        const qsizetype NameStart = P;
        ++P;
        while (P < N && !is_tag_space(In[P]) && In[P] != u'=' && In[P] != u'>' && In[P] != u'/') ++P;
        const QString AttrName = lower_ascii(In.mid(NameStart, P - NameStart));
        qsizetype Q = P;
        while (Q < N && is_tag_space(In[Q])) ++Q;
        QString Value;
        if (Q < N && In[Q] == u'=') {
          ++Q;
          while (Q < N && is_tag_space(In[Q])) ++Q;
          if (Q < N && (In[Q] == u'"' || In[Q] == u'\'')) {
            const QChar Quote = In[Q];
            const qsizetype Close = In.indexOf(Quote, Q + 1);
            if (Close < 0) {
              // A quote that is not closed uses up the input; the tag then counts as cut off and
              // is handed on as text below.
              Q = N;
            } else {
              Value = decoded(In.mid(Q + 1, Close - Q - 1));
              Q = Close + 1;
            }
          } else {
            const qsizetype VStart = Q;
            while (Q < N && !is_tag_space(In[Q]) && In[Q] != u'>') ++Q;
            // A "/" belongs to an unquoted value: "<a href=/calls/>" gives "/calls/" and an anchor
            // that stays open.
            Value = decoded(In.mid(VStart, Q - VStart));
          }
          P = Q;
        }
        Attrs.emplace_back(AttrName, Value);
      }
      if (!IsClosed) {
        handle_data(In.mid(I).toString());
        break;
      }
      handle_starttag(Name, Attrs);
      if (IsSelfClosing) {
        handle_endtag(Name);
      } else if (Name == u"script" || Name == u"style") {
        RawTag = Name;
      }
      I = P;
    } else if (Next == u'/') {
      const qsizetype Gt = In.indexOf(u'>', I + 2);
      if (Gt < 0) {
        handle_data(In.mid(I).toString());
        break;
      }
      if (I + 2 < N && is_ascii_letter(In[I + 2])) {
        qsizetype P = I + 2;
        while (P < Gt && !is_tag_space(In[P]) && In[P] != u'/') ++P;
        handle_endtag(lower_ascii(In.mid(I + 2, P - I - 2)));
      }
      I = Gt + 1;
    } else if (Next == u'!') {
      if (In.mid(I, 4) == u"<!--") {
        const qsizetype End = In.indexOf(u"-->", I + 4);
        // A comment that is not closed takes the rest of the input with it, unlike a cut-off start
        // or end tag, whose text is kept.
        I = End < 0 ? N : End + 3;
      } else {
        const qsizetype Gt = In.indexOf(u'>', I + 2);
        I = Gt < 0 ? N : Gt + 1;
      }
    } else if (Next == u'?') {
      const qsizetype Gt = In.indexOf(u'>', I + 2);
      I = Gt < 0 ? N : Gt + 1;
    } else {
      // A "<" that opens nothing, as in "age < 30", is ordinary text; one character is consumed
      // and reading goes on after it.
      handle_data(QStringLiteral("<"));
      ++I;
    }
  }
}

// Text inside main or article goes to both lists, so the whole-page list stays complete and can
// serve as the fallback in text. parts_length_ has to grow together with parts_.
void PageReader::append(const QString& Text) {
  parts_.append(Text);
  parts_length_ += Text.size();
  if (!content_stack_.empty()) content_parts_.append(Text);
}

// Numbers the open elements of one name so that the matching end can be told apart. In "<div
// hidden><div>a</div>b</div>" the outer div is pushed as (div, 1) and the inner is number 2, so
// the inner end does not lift the skip and "b" stays hidden.
void PageReader::handle_starttag(const QString& Tag, const std::vector<std::pair<QString, QString>>& Attrs) {
  const QString Name = Tag.toLower();
  // The last of duplicate attributes wins.
  auto attr = [&Attrs](QStringView Key) -> std::optional<QString> {
    for (auto It = Attrs.rbegin(); It != Attrs.rend(); ++It)
      if (QStringView(It->first).compare(Key, Qt::CaseInsensitive) == 0) return It->second;
    return std::nullopt;
  };
  int Depth = 0;
  const bool IsVoid = VOID_TAGS().contains(Name);
  if (!IsVoid) Depth = ++open_counts_[Name];
  // Anchors are handled ahead of the skip test, so links in menus and footers are collected
  // although their words are not part of the page text. An anchor without a target leaves href_
  // empty and adds no link.
  if (Name == u"a") {
    href_ = attr(u"href").value_or(QString());
    link_text_.clear();
  }
  // Void elements leave before the skip test: a hidden input would otherwise push an entry that no
  // end tag removes.
  if (IsVoid) {
    if (Name == u"br" && skip_stack_.empty()) append(QStringLiteral("\n"));
    return;
  }
  // The hidden attribute counts by its presence, whatever its value, while aria-hidden has to be
  // "true".
  const bool IsChrome = ALWAYS_SKIPPED().contains(Name) || CHROME().contains(Name) ||
                        CHROME_ROLES().contains(attr(u"role").value_or(QString()).toLower()) ||
                        attr(u"aria-hidden").value_or(QString()).toLower() == u"true" || attr(u"hidden").has_value();
  if (IsChrome) {
    skip_stack_.emplace_back(Name, Depth);
    return;
  }
  if (CONTENT().contains(Name) && skip_stack_.empty()) content_stack_.emplace_back(Name, Depth);
  if (skip_stack_.empty() && BREAKS().contains(Name)) append(QStringLiteral("\n"));
}

// Has to see the depth that the start tag was given, so the count is lowered at the very end. An
// end tag without a start has depth 0, which matches no entry on either stack, as entries begin at
// 1.
void PageReader::handle_endtag(const QString& Tag) {
  const QString Name = Tag.toLower();
  if (VOID_TAGS().contains(Name)) return;
  const int Depth = open_counts_.value(Name, 0);
  if (Name == u"a" && !href_.isEmpty()) {
    Links.emplace_back(href_, link_text_.join(QString()));
    href_.clear();
    link_text_.clear();
  }
  const std::pair<QString, int> Key{Name, Depth};
  if (!skip_stack_.empty() && skip_stack_.back() == Key) {
    skip_stack_.pop_back();
  } else if (!content_stack_.empty() && content_stack_.back() == Key) {
    content_stack_.pop_back();
  } else if (skip_stack_.empty() && BREAKS().contains(Name)) {
    append(QStringLiteral("\n"));
  }
  if (Depth > 0) open_counts_[Name] = Depth - 1;
}

void PageReader::handle_data(const QString& Data) {
  if (Data.isEmpty()) return;
  if (!href_.isEmpty()) link_text_.append(Data);
  if (!skip_stack_.empty()) return;
  append(Data);
}

// Prefers main and article text when it has at least 200 code points after cleaning; a shorter
// one, say 150, gives way to the whole page, which includes it.
QString PageReader::text() const {
  const QString Content = drop_repeated_lines(clean_text(content_parts_.join(QString())));
  if (text::code_point_length(Content) >= MIN_CONTENT_CHARACTERS) return Content;
  return drop_repeated_lines(clean_text(parts_.join(QString())));
}

// Drops all copies of a short line that occurs more than once, the first too: "Apply now" written
// twice disappears. Lines over 60 code points are not counted and stay even when repeated.
QString drop_repeated_lines(const QString& Text) {
  static const QRegularExpression PLACEHOLDER = regex::make(QStringLiteral("\\{\\{[^}]*\\}\\}"));
  const QStringList Lines = Text.split(u'\n');
  QHash<QString, int> Counts;
  for (const QString& L : Lines)
    if (!L.isEmpty() && text::code_point_length(L) <= REPEATED_LINE_CHARACTERS) ++Counts[L];
  QStringList Kept;
  for (const QString& L : Lines) {
    if (!L.isEmpty() && Counts.value(L, 0) > 1) continue;
    if (L.contains(QStringLiteral("{{")) && regex::full_match(PLACEHOLDER, text::strip(L))) continue;
    Kept.append(L);
  }
  // Removed lines can leave blank lines side by side, so the text is cleaned again.
  return clean_text(Kept.join(u'\n'));
}

QString html_text(const QByteArray& Body) {
  PageReader Reader;
  try {
    Reader.feed(QString::fromUtf8(Body));
    Reader.close();
  } catch (const std::exception&) {
    throw FundPageError(UNREADABLE);
  }
  return Reader.text();
}

std::vector<Link> links(const QByteArray& Body) {
  try {
    PageReader Reader;
    Reader.feed(QString::fromUtf8(Body));
    Reader.close();
    return Reader.Links;
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("fund_scrape_text: links"));
    return {};
  }
}

namespace {

// A folder of our own for files the readers need on disk; removed with its contents.
std::unique_ptr<temp_work_folder::WorkFolder> work_folder() {
  try {
    return temp_work_folder::WorkFolder::make(temp_work_folder::FUND_PAGE_PREFIX, QString());
  } catch (const OsError& E) {
    log_exception(QStringLiteral("fund_scrape_text: work folder"), E);
    throw FundPageError(UNREADABLE);
  }
}

// A short write counts as a failure, so a reader is not given a truncated file. Leaving the
// function closes the file before anything else opens it.
void write_file(const QString& Path, const QByteArray& Body) {
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly) || File.write(Body) != Body.size()) throw FundPageError(UNREADABLE);
}

}  // namespace

QString pdf_text(const QByteArray& Body) {
  try {
    // Declared before Document, so the document is destroyed before the folder that holds its file
    // is removed.
    const auto Folder = work_folder();
    const QString Path = Folder->filePath(QStringLiteral("call.pdf"));
    write_file(Path, Body);
    const std::unique_ptr<PdfDocument> Document = PdfDocument::open(Path);
    if (!Document || Document->needs_password()) throw FundPageError(UNREADABLE);
    QStringList Pages;
    // Pages past the 30th are left out without an error.
    const int Count = std::min(Document->page_count(), PDF_PAGE_LIMIT);
    for (int I = 0; I < Count; ++I) Pages.append(Document->page_text(I));
    return Pages.join(u'\n');
  } catch (const std::exception&) {
    throw FundPageError(UNREADABLE);
  }
}

QString docx_text(const QByteArray& Body) {
  try {
    return document_text_extractor::docx_text(docx::Document::open_bytes(Body, QStringLiteral("call.docx")));
  } catch (const std::exception&) {
    throw FundPageError(UNREADABLE);
  }
}

QString doc_text(const QByteArray& Body) {
  QByteArray Docx;
  try {
    const auto Folder = work_folder();
    const QString Source = Folder->filePath(QStringLiteral("call.doc"));
    write_file(Source, Body);
    const ConversionResult Result =
        import_file_types::convert_doc_to_docx(Source, std::nullopt, Folder->filePath(QStringLiteral("work")));
    QFile File(Result.DocxPath);
    if (!File.open(QIODevice::ReadOnly)) throw FundPageError(UNREADABLE);
    // Read into memory while the folder still exists; it is removed at the end of the try block,
    // before docx_text runs on the bytes.
    Docx = File.readAll();
  } catch (const FundPageError&) {
    throw;
  } catch (const std::exception&) {
    throw FundPageError(UNREADABLE);
  }
  return docx_text(Docx);
}

// Any kind other than the three named is read as a web page. html_text returns cleaned text
// already, so it needs no clean_text here. Repeated short lines are dropped for web pages alone.
QString text_from_body(const QByteArray& Body, const QString& Kind) {
  if (Kind == u"pdf") return clean_text(pdf_text(Body));
  if (Kind == u"docx") return clean_text(docx_text(Body));
  if (Kind == u"doc") return clean_text(doc_text(Body));
  return html_text(Body);
}

}  // namespace detail
}  // namespace qz::fund_scrape
