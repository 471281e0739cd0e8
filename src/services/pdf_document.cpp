/*
 * Opens PDF files with MuPDF, reads their page sizes, text and form fields, and saves filled
 * copies of a form. The helpers with an fz_try turn MuPDF errors into null, 0 or similar marks,
 * and the PdfDocument methods convert their plain C results into Qt and standard types. Each
 * object's Impl owns the one context and document that its methods share. Reading a form runs
 * collect_fields once and then read_field for each field found; filling runs fill_page for each
 * page and then one save. read_pdf_form_fields strings the reading steps together and returns JSON
 * records.
 */
#include "services/pdf_document.h"

#include "core/crash_logger.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <cstdlib>
#include <cstring>
#include <string>

namespace qz {
namespace {

// The MuPDF boundary. Its errors unwind with longjmp, so everything between fz_try and fz_catch
// is plain C: no object with a destructor lives across it and nothing throws through it.

fz_document* open_document(fz_context* Context, const char* Path) {
  fz_document* Document = nullptr;
  // fz_var keeps a local that changes inside fz_try valid after the longjmp; without it the code
  // after the jump may see a stale value. A local set in the try and read after an error needs it.
  fz_var(Document);
  fz_try(Context) { Document = fz_open_document(Context, Path); }
  fz_catch(Context) { Document = nullptr; }
  return Document;
}

int count_pages(fz_context* Context, fz_document* Document) {
  int Count = -1;
  fz_var(Count);
  fz_try(Context) { Count = fz_count_pages(Context, Document); }
  fz_catch(Context) { Count = -1; }
  return Count;
}

bool page_bounds(fz_context* Context, fz_document* Document, int Index, fz_rect* Bounds) {
  fz_page* Page = nullptr;
  int IsRead = 0;
  fz_var(Page);
  fz_var(IsRead);
  fz_try(Context) {
    Page = fz_load_page(Context, Document, Index);
    *Bounds = fz_bound_page(Context, Page);
    IsRead = 1;
  }
  // Runs after success and after an error alike; dropping a page that never loaded (null) does
  // nothing.
  fz_always(Context) { fz_drop_page(Context, Page); }
  fz_catch(Context) { IsRead = 0; }
  return IsRead != 0;
}

// The page's text as a buffer the caller drops, or null.
fz_buffer* page_text_buffer(fz_context* Context, fz_document* Document, int Index) {
  fz_page* Page = nullptr;
  fz_stext_page* Text = nullptr;
  fz_buffer* Buffer = nullptr;
  fz_var(Page);
  fz_var(Text);
  fz_var(Buffer);
  fz_try(Context) {
    Page = fz_load_page(Context, Document, Index);
    Text = fz_new_stext_page_from_page(Context, Page, nullptr);
    Buffer = fz_new_buffer_from_stext_page(Context, Text);
  }
  fz_always(Context) {
    fz_drop_stext_page(Context, Text);
    fz_drop_page(Context, Page);
  }
  fz_catch(Context) {
    fz_drop_buffer(Context, Buffer);
    Buffer = nullptr;
  }
  return Buffer;
}


// The page's structured text, which the caller drops, or null.
fz_stext_page* page_stext(fz_context* Context, fz_document* Document, int Index) {
  fz_page* Page = nullptr;
  fz_stext_page* Text = nullptr;
  fz_var(Page);
  fz_var(Text);
  fz_try(Context) {
    Page = fz_load_page(Context, Document, Index);
    Text = fz_new_stext_page_from_page(Context, Page, nullptr);
  }
  // The structured text does not depend on the page it came from, so the page can go now while
  // Text is passed to the caller.
  fz_always(Context) { fz_drop_page(Context, Page); }
  fz_catch(Context) {
    fz_drop_stext_page(Context, Text);
    Text = nullptr;
  }
  return Text;
}

// ---- The interactive form, on the same boundary rules.

// Deeper field trees than this are treated as broken (a /Kids cycle would never end).
constexpr int MAX_FIELD_DEPTH = 32;
// Doubles as the length of the arrays that form_fields and top_level_max_lengths pass down, so the
// loops that fill them must stop at this count.
constexpr int MAX_FIELDS = 20000;
constexpr size_t MESSAGE_SIZE = 256;

// Call it from fz_catch: the caught message lives in the context and a later error overwrites it.
// strncpy leaves no end mark when the message has 255 bytes or more, so the last byte is set by
// hand.
void copy_message(fz_context* Context, char* Message) {
  std::strncpy(Message, fz_caught_message(Context), MESSAGE_SIZE - 1);
  Message[MESSAGE_SIZE - 1] = '\0';
}

// A node is a terminal field when none of its kids carries a /T of its own (its kids, if any,
// are only its widgets).
int is_terminal_field(fz_context* Context, pdf_obj* Node) {
  // A missing /Kids gives length 0, so a node without kids is terminal. A group whose kids are
  // named "street" and "city" is not; a radio group with three unnamed widgets is one field.
  pdf_obj* Kids = pdf_dict_get(Context, Node, PDF_NAME(Kids));
  const int Count = pdf_array_len(Context, Kids);
  for (int I = 0; I < Count; ++I)
    if (pdf_dict_get(Context, pdf_array_get(Context, Kids, I), PDF_NAME(T)) != nullptr) return 0;
  return 1;
}

// Collects the terminal fields depth first, in the order of the tree. It must run inside an
// fz_try, as it reports a tree that is too deep by throwing: top-level fields have depth 0, so
// depth 32 is still read and depth 33 gives up the whole form. Reaching MAX_FIELDS only ends the
// collecting, and the fields found so far count.
void walk_fields(fz_context* Context, pdf_obj* Node, int Depth, pdf_obj** Out, int* Count) {
  if (Node == nullptr || !pdf_is_dict(Context, Node) || *Count >= MAX_FIELDS) return;
  if (Depth > MAX_FIELD_DEPTH) fz_throw(Context, FZ_ERROR_GENERIC, "form field tree too deep");
  if (is_terminal_field(Context, Node)) {
    Out[(*Count)++] = Node;
    return;
  }
  pdf_obj* Kids = pdf_dict_get(Context, Node, PDF_NAME(Kids));
  const int Kinds = pdf_array_len(Context, Kids);
  for (int I = 0; I < Kinds; ++I) walk_fields(Context, pdf_array_get(Context, Kids, I), Depth + 1, Out, Count);
}

pdf_obj* acro_form(fz_context* Context, ::pdf_document* Document) {
  return pdf_dict_get(Context, pdf_dict_get(Context, pdf_trailer(Context, Document), PDF_NAME(Root)),
                      PDF_NAME(AcroForm));
}

// The terminal fields of the form into Out (borrowed objects), their number in *Count. 0 with
// Message set when the tree cannot be walked.
int collect_fields(fz_context* Context, ::pdf_document* Document, pdf_obj** Out, int* Count, char* Message) {
  int IsRead = 0;
  fz_var(IsRead);
  fz_try(Context) {
    pdf_obj* Fields = pdf_dict_get(Context, acro_form(Context, Document), PDF_NAME(Fields));
    const int Total = pdf_array_len(Context, Fields);
    for (int I = 0; I < Total; ++I) walk_fields(Context, pdf_array_get(Context, Fields, I), 0, Out, Count);
    IsRead = 1;
  }
  fz_catch(Context) {
    copy_message(Context, Message);
    IsRead = 0;
  }
  return IsRead;
}

// One field's entries, as C text the caller frees with fz_free (Name, Printed) or borrows.
struct RawField {
  char* Name = nullptr;
  const char* Tooltip = nullptr;
  const char* Type = nullptr;
  const char* Text = nullptr;  // a string or name value
  char* Printed = nullptr;     // any other value, as the file writes it
  int HasNumber = 0;
  int IsReal = 0;
  long long Integer = 0;
  double Real = 0.0;
  int HasMaxLength = 0;
  int MaxLength = 0;
};

// Raw belongs to the caller, so whatever was allocated before an error is still reachable there:
// Name and Printed must be freed even when the result is 0.
int read_field(fz_context* Context, pdf_obj* Field, RawField* Raw) {
  int IsRead = 0;
  fz_var(IsRead);
  fz_try(Context) {
    Raw->Name = pdf_field_name(Context, Field);
    pdf_obj* Tooltip = pdf_dict_get(Context, Field, PDF_NAME(TU));
    if (pdf_is_string(Context, Tooltip)) Raw->Tooltip = pdf_to_text_string(Context, Tooltip);
    // Type, value and length limit may be written once on a parent field, hence the inheritable
    // lookup; the tooltip is read from the field alone.
    pdf_obj* Type = pdf_dict_get_inheritable(Context, Field, PDF_NAME(FT));
    if (pdf_is_name(Context, Type)) Raw->Type = pdf_to_name(Context, Type);
    pdf_obj* Value = pdf_dict_get_inheritable(Context, Field, PDF_NAME(V));
    if (pdf_is_string(Context, Value)) {
      Raw->Text = pdf_to_text_string(Context, Value);
    } else if (pdf_is_name(Context, Value)) {
      Raw->Text = pdf_to_name(Context, Value);
    } else if (pdf_is_int(Context, Value)) {
      Raw->HasNumber = 1;
      Raw->Integer = pdf_to_int(Context, Value);
    } else if (pdf_is_real(Context, Value)) {
      Raw->HasNumber = 1;
      Raw->IsReal = 1;
      Raw->Real = pdf_to_real(Context, Value);
    } else if (Value != nullptr && !pdf_is_null(Context, Value)) {
      size_t Length = 0;
      // An array, such as several choices picked in a list, or a boolean ends up here. With no
      // buffer passed in, pdf_sprint_obj allocates one, which the caller frees.
      Raw->Printed = pdf_sprint_obj(Context, nullptr, 0, &Length, Value, 1, 0);
    }
    pdf_obj* MaxLength = pdf_dict_get_inheritable(Context, Field, PDF_NAME(MaxLen));
    // Only an integer counts. A limit written as 40.0 is not taken here, though top_level_lengths
    // accepts it.
    if (pdf_is_int(Context, MaxLength)) {
      Raw->HasMaxLength = 1;
      Raw->MaxLength = pdf_to_int(Context, MaxLength);
    }
    IsRead = 1;
  }
  fz_catch(Context) { IsRead = 0; }
  return IsRead;
}

// The (/T, /MaxLen) of the form's top-level fields that have both, into Names (borrowed) and
// Lengths; stops quietly at the first entry that cannot be read.
void top_level_lengths(fz_context* Context, ::pdf_document* Document, const char** Names, int* Lengths, int* Count) {
  // The names are the fields' own /T, not a dotted path; for a top-level field the two are the
  // same. *Count grows only after both entries are stored, so what was gathered before an error
  // stays usable.
  fz_try(Context) {
    pdf_obj* Fields = pdf_dict_get(Context, acro_form(Context, Document), PDF_NAME(Fields));
    const int Total = pdf_array_len(Context, Fields);
    for (int I = 0; I < Total && *Count < MAX_FIELDS; ++I) {
      pdf_obj* Field = pdf_array_get(Context, Fields, I);
      pdf_obj* Name = pdf_dict_get(Context, Field, PDF_NAME(T));
      pdf_obj* Length = pdf_dict_get(Context, Field, PDF_NAME(MaxLen));
      if (Name == nullptr || Length == nullptr) continue;
      if (!pdf_is_number(Context, Length)) fz_throw(Context, FZ_ERROR_GENERIC, "MaxLen is not a number");
      Names[*Count] = pdf_to_text_string(Context, Name);
      Lengths[*Count] = pdf_to_int(Context, Length);
      ++*Count;
    }
  }
  fz_catch(Context) {}
}

// Sets /V on the fields of page Index whose names are among Names (Count of them). 0 when the
// page's widgets could not be read or written.
int fill_page(fz_context* Context, ::pdf_document* Document, int Index, const char* const* Names,
              const char* const* Values, int Count) {
  char* Name = nullptr;
  int IsDone = 0;
  fz_var(Name);
  fz_var(IsDone);
  fz_try(Context) {
    pdf_obj* Page = pdf_lookup_page_obj(Context, Document, Index);
    pdf_obj* Annots = pdf_dict_get(Context, Page, PDF_NAME(Annots));
    const int Total = pdf_array_len(Context, Annots);
    for (int I = 0; I < Total; ++I) {
      pdf_obj* Widget = pdf_array_get(Context, Annots, I);
      if (!pdf_name_eq(Context, pdf_dict_get(Context, Widget, PDF_NAME(Subtype)), PDF_NAME(Widget))) continue;
      // A widget without a name of its own belongs to its parent field, which holds the value.
      pdf_obj* Field = Widget;
      // Climbs to the nearest ancestor with a /T; the depth bound ends a /Parent cycle.
      for (int Depth = 0; Depth < MAX_FIELD_DEPTH && pdf_dict_get(Context, Field, PDF_NAME(T)) == nullptr &&
                          pdf_dict_get(Context, Field, PDF_NAME(Parent)) != nullptr;
           ++Depth)
        Field = pdf_dict_get(Context, Field, PDF_NAME(Parent));
      // This is the full dotted name, such as "address.city", so Names must hold names in the form
      // that form_fields returns.
      Name = pdf_field_name(Context, Field);
      // There is no early exit: if a name is given twice, the later value stays.
      for (int J = 0; J < Count; ++J)
        if (std::strcmp(Name, Names[J]) == 0) pdf_dict_put_text_string(Context, Field, PDF_NAME(V), Values[J]);
      fz_free(Context, Name);
      // Cleared because fz_always frees Name too and would otherwise free the same text a second
      // time.
      Name = nullptr;
    }
    IsDone = 1;
  }
  fz_always(Context) { fz_free(Context, Name); }
  fz_catch(Context) { IsDone = 0; }
  return IsDone;
}

// The values were put in without new appearances, so the /NeedAppearances flag asks the viewer to
// draw the fields itself when the file is opened, and do_appearance stays off for the save.
int save_with_need_appearances(fz_context* Context, ::pdf_document* Document, const char* Path, char* Message) {
  int IsSaved = 0;
  fz_var(IsSaved);
  fz_try(Context) {
    pdf_obj* Root = pdf_dict_get(Context, pdf_trailer(Context, Document), PDF_NAME(Root));
    pdf_obj* Form = pdf_dict_get(Context, Root, PDF_NAME(AcroForm));
    if (Form == nullptr) Form = pdf_dict_put_dict(Context, Root, PDF_NAME(AcroForm), 1);
    pdf_dict_puts(Context, Form, "NeedAppearances", PDF_TRUE);
    pdf_write_options Options = pdf_default_write_options;
    Options.do_appearance = 0;
    pdf_save_document(Context, Document, Path, &Options);
    IsSaved = 1;
  }
  fz_catch(Context) {
    copy_message(Context, Message);
    IsSaved = 0;
  }
  return IsSaved;
}

// The file opened as a PDF whatever its name says, or null.
fz_document* open_as_pdf(fz_context* Context, const char* Path) {
  fz_document* Document = nullptr;
  fz_stream* Stream = nullptr;
  fz_var(Document);
  fz_var(Stream);
  fz_try(Context) {
    Stream = fz_open_file(Context, Path);
    Document = fz_open_document_with_stream(Context, "application/pdf", Stream);
  }
  // The document holds its own reference to the stream, so this one is released whether or not
  // opening worked.
  fz_always(Context) { fz_drop_stream(Context, Stream); }
  fz_catch(Context) { Document = nullptr; }
  return Document;
}

// 1 when the document needs a password the empty one does not give, 0 when it opens without
// one; an error while trying counts as needing one.
int document_needs_password(fz_context* Context, fz_document* Document) {
  int Needs = 1;
  fz_var(Needs);
  fz_try(Context) { Needs = fz_needs_password(Context, Document) ? 1 : 0; }
  fz_catch(Context) { Needs = 1; }
  return Needs;
}

}  // namespace

struct PdfDocument::Impl {
  fz_context* Context = nullptr;
  fz_document* Document = nullptr;
  int PageCount = 0;

  // The document goes first because dropping it needs the context. A null Document, left by a
  // failed open, is accepted.
  ~Impl() {
    if (Context == nullptr) return;
    fz_drop_document(Context, Document);
    fz_drop_context(Context);
  }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> State) : impl_(std::move(State)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& Path, QString* Reason) {
  // The failures below all leave through here, and the log entry is written even when the caller
  // passes no Reason. State, once made, drops the context and the document on the way out.
  const auto Fail = [&](const QString& Why) -> std::unique_ptr<PdfDocument> {
    if (Reason != nullptr) *Reason = Why;
    log_exception(QStringLiteral("pdf document"), Why);
    return nullptr;
  };
  const QString Name = QFileInfo(Path).fileName();
  if (!QFileInfo(Path).isFile())
    return Fail(QStringLiteral("The PDF file \"%1\" was not found. Check that it still exists and try again.").arg(Name));
  auto State = std::make_unique<Impl>();
  // No lock functions are given, so this context may be used by one thread at a time.
  State->Context = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (State->Context == nullptr)
    return Fail(QStringLiteral("There was not enough memory to open \"%1\". Close other programs and try again.").arg(Name));
  fz_register_document_handlers(State->Context);
  const std::string Encoded = QFile::encodeName(Path).toStdString();
  State->Document = open_document(State->Context, Encoded.c_str());
  if (State->Document != nullptr) State->PageCount = count_pages(State->Context, State->Document);
  if (State->Document == nullptr || State->PageCount < 0)
    return Fail(QStringLiteral("\"%1\" could not be read as a PDF. It may be damaged; try exporting it again.").arg(Name));
  return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(State)));
}

// Makes and drops a context of its own, so no open PdfDocument is needed. No value means that the
// file is absent, memory ran out or MuPDF could not open it as a PDF, which is not the same as
// false.
std::optional<bool> PdfDocument::needs_password(const QString& Path) {
  if (!QFileInfo(Path).isFile()) return std::nullopt;
  fz_context* Context = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (Context == nullptr) return std::nullopt;
  fz_register_document_handlers(Context);
  const std::string Encoded = QFile::encodeName(Path).toStdString();
  fz_document* Document = open_as_pdf(Context, Encoded.c_str());
  std::optional<bool> Out;
  if (Document != nullptr) Out = document_needs_password(Context, Document) != 0;
  fz_drop_document(Context, Document);
  fz_drop_context(Context);
  return Out;
}

bool PdfDocument::needs_password() const { return document_needs_password(impl_->Context, impl_->Document) != 0; }

int PdfDocument::page_count() const { return impl_->PageCount; }

QSizeF PdfDocument::page_size_pt(int Index) const {
  // An invalid QSizeF (-1 by -1) stands for a page that is out of range or cannot be read.
  if (Index < 0 || Index >= impl_->PageCount) return {};
  fz_rect Bounds;
  if (!page_bounds(impl_->Context, impl_->Document, Index, &Bounds)) return {};
  return {double(Bounds.x1 - Bounds.x0), double(Bounds.y1 - Bounds.y0)};
}

QString PdfDocument::page_text(int Index) const {
  if (Index < 0 || Index >= impl_->PageCount) return {};
  fz_buffer* Buffer = page_text_buffer(impl_->Context, impl_->Document, Index);
  if (Buffer == nullptr) return {};
  unsigned char* Data = nullptr;
  // Data points into the buffer, so the text has to be copied into the QString before the buffer
  // is dropped.
  const size_t Size = fz_buffer_storage(impl_->Context, Buffer, &Data);
  const QString Text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  fz_drop_buffer(impl_->Context, Buffer);
  return Text;
}

}  // namespace qz

namespace qz {
namespace {

QString from_c(const char* Text) { return Text == nullptr ? QString() : QString::fromUtf8(Text); }

}  // namespace

std::vector<PdfTextLine> PdfDocument::page_lines(int Index) const {
  std::vector<PdfTextLine> Lines;
  if (Index < 0 || Index >= impl_->PageCount) return Lines;
  fz_stext_page* Text = page_stext(impl_->Context, impl_->Document, Index);
  if (Text == nullptr) return Lines;
  // Reading the finished structure calls nothing that can fail.
  for (fz_stext_block* Block = Text->first_block; Block != nullptr; Block = Block->next) {
    if (Block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* Line = Block->u.t.first_line; Line != nullptr; Line = Line->next) {
      PdfTextLine Entry;
      // Each character is one code point; one above U+FFFF becomes two UTF-16 units in Entry.Text.
      for (fz_stext_char* Char = Line->first_char; Char != nullptr; Char = Char->next)
        Entry.Text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&Char->c), 1);
      // MuPDF's page space starts at the top left with y growing downward, which fits the
      // top-left, bottom-right order of QRectF.
      Entry.Box = QRectF(QPointF(Line->bbox.x0, Line->bbox.y0), QPointF(Line->bbox.x1, Line->bbox.y1));
      Lines.push_back(std::move(Entry));
    }
  }
  fz_drop_stext_page(impl_->Context, Text);
  return Lines;
}

// An empty list means a PDF without form fields; no value means the form could not be read at all.
// A single field that fails to read is left out and the others are kept.
std::optional<std::vector<PdfFormField>> PdfDocument::form_fields(QString* Reason) const {
  fz_context* Context = impl_->Context;
  ::pdf_document* Document = pdf_document_from_fz_document(Context, impl_->Document);
  if (Document == nullptr) {
    if (Reason != nullptr) *Reason = QStringLiteral("the file is not a PDF");
    return std::nullopt;
  }
  std::vector<pdf_obj*> Found(MAX_FIELDS, nullptr);
  int Count = 0;
  char Message[MESSAGE_SIZE] = {0};
  if (collect_fields(Context, Document, Found.data(), &Count, Message) == 0) {
    if (Reason != nullptr) *Reason = QStringLiteral("its form cannot be read: ") + QString::fromUtf8(Message);
    return std::nullopt;
  }
  std::vector<PdfFormField> Fields;
  for (int I = 0; I < Count; ++I) {
    RawField Raw;
    const int IsRead = read_field(Context, Found[std::size_t(I)], &Raw);
    if (IsRead != 0) {
      PdfFormField Field;
      Field.Name = from_c(Raw.Name);
      Field.Tooltip = from_c(Raw.Tooltip);
      Field.FieldType = from_c(Raw.Type);
      if (Raw.Text != nullptr)
        Field.Value = from_c(Raw.Text);
      else if (Raw.HasNumber != 0)
        Field.Value = Raw.IsReal != 0 ? QString::number(Raw.Real) : QString::number(Raw.Integer);
      else
        Field.Value = from_c(Raw.Printed);
      // 0 stands for no limit, and read_pdf_form_fields takes it as the cue to look among the
      // top-level lengths.
      Field.MaxLength = Raw.HasMaxLength != 0 ? Raw.MaxLength : 0;
      Fields.push_back(std::move(Field));
    }
    fz_free(Context, Raw.Name);
    fz_free(Context, Raw.Printed);
  }
  return Fields;
}

std::vector<std::pair<QString, int>> PdfDocument::top_level_max_lengths() const {
  std::vector<std::pair<QString, int>> Lengths;
  ::pdf_document* Document = pdf_document_from_fz_document(impl_->Context, impl_->Document);
  if (Document == nullptr) return Lengths;
  std::vector<const char*> Names(MAX_FIELDS, nullptr);
  std::vector<int> Values(MAX_FIELDS, 0);
  int Count = 0;
  top_level_lengths(impl_->Context, Document, Names.data(), Values.data(), &Count);
  for (int I = 0; I < Count; ++I) Lengths.emplace_back(from_c(Names[std::size_t(I)]), Values[std::size_t(I)]);
  return Lengths;
}

// Writes Values into the document this object holds, then saves the result under OutputPath. Later
// reads through the same object see the new values even if the save failed. A name that matches no
// field is ignored.
bool PdfDocument::fill_form_to(const std::vector<std::pair<QString, QString>>& Values, const QString& OutputPath,
                               QString* Reason) {
  fz_context* Context = impl_->Context;
  ::pdf_document* Document = pdf_document_from_fz_document(Context, impl_->Document);
  if (Document == nullptr) {
    if (Reason != nullptr) *Reason = QStringLiteral("the file is not a PDF");
    return false;
  }
  std::vector<std::string> Texts;
  Texts.reserve(Values.size() * 2);
  for (const auto& [Name, Value] : Values) {
    Texts.push_back(Name.toStdString());
    Texts.push_back(Value.toStdString());
  }
  std::vector<const char*> Names;
  std::vector<const char*> Contents;
  // The pointers are taken only once Texts is complete, because growth of the vector could move
  // the strings and leave them dangling. Names sit at the even indexes, each followed by its
  // value.
  for (std::size_t I = 0; I < Texts.size(); I += 2) {
    Names.push_back(Texts[I].c_str());
    Contents.push_back(Texts[I + 1].c_str());
  }
  // A page whose widgets cannot be written is passed over; its fields then read back empty.
  for (int Page = 0; Page < impl_->PageCount; ++Page)
    fill_page(Context, Document, Page, Names.data(), Contents.data(), int(Names.size()));
  const std::string Encoded = QFile::encodeName(OutputPath).toStdString();
  char Message[MESSAGE_SIZE] = {0};
  if (save_with_need_appearances(Context, Document, Encoded.c_str(), Message) == 0) {
    if (Reason != nullptr) *Reason = QString::fromUtf8(Message);
    return false;
  }
  return true;
}

}  // namespace qz

namespace qz::pdf_document {

// Gives an empty array when the file cannot be opened, is not a PDF or has an unreadable form,
// just as for a form without fields, so a caller cannot tell these cases apart from the result.
json_text::Json read_pdf_form_fields(const QString& FilePath) {
  json_text::Json Records = json_text::Json::array();
  const std::unique_ptr<PdfDocument> Document = PdfDocument::open(FilePath);
  if (!Document) return Records;
  const auto Fields = Document->form_fields();
  if (!Fields) return Records;
  const std::vector<std::pair<QString, int>> TopLevel = Document->top_level_max_lengths();
  for (const PdfFormField& Field : *Fields) {
    int MaxLength = Field.MaxLength;
    // A limit found on the field or its parents is kept. Otherwise, with 40 and then 60 listed for
    // the same name, the field gets 60.
    if (MaxLength == 0) {
      // The form's own field array, read last entry first so that a later field of a name wins.
      for (auto It = TopLevel.rbegin(); It != TopLevel.rend(); ++It)
        if (It->first == Field.Name) {
          MaxLength = It->second;
          break;
        }
    }
    // "Tx" and a missing type both stay text. "Btn" also covers radio and push buttons, so these
    // come out as checkbox too.
    QString Kind = QStringLiteral("text");
    if (Field.FieldType == QLatin1String("Btn"))
      Kind = QStringLiteral("checkbox");
    else if (Field.FieldType == QLatin1String("Ch"))
      Kind = QStringLiteral("choice");
    else if (Field.FieldType == QLatin1String("Sig"))
      Kind = QStringLiteral("signature");
    json_text::Json Record = json_text::Json::object();
    Record["Name"] = Field.Name.toStdString();
    Record["Label"] = (Field.Tooltip.isEmpty() ? Field.Name : Field.Tooltip).toStdString();
    Record["Value"] = Field.Value.toStdString();
    Record["Placeholder"] = "";
    Record["MaxLength"] = MaxLength;
    Record["Kind"] = Kind.toStdString();
    Record["Source"] = "pdf";
    Records.push_back(std::move(Record));
  }
  return Records;
}

}  // namespace qz::pdf_document
