#include "services/import/readers/pdf_document.h"


#include "core/crash_logger.h"
#include "services/import/readers/pdf_png.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qz {
namespace {

constexpr size_t MESSAGE_SIZE = 256;

// The MuPDF boundary. Its errors unwind with longjmp, so everything between fz_try and fz_catch
// is plain C: no object with a destructor lives across it and nothing throws through it.

fz_document* open_document(fz_context* Context, const char* Path, char* Message, size_t MessageSize) {
  fz_document* Document = nullptr;
  fz_var(Document);
  fz_try(Context) { Document = fz_open_document(Context, Path); }
  fz_catch(Context) {
    Document = nullptr;
    std::strncpy(Message, fz_caught_message(Context), MessageSize - 1);
    Message[MessageSize - 1] = '\0';
  }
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
constexpr int MAX_FIELDS = 20000;

void copy_message(fz_context* Context, char* Message) {
  std::strncpy(Message, fz_caught_message(Context), MESSAGE_SIZE - 1);
  Message[MESSAGE_SIZE - 1] = '\0';
}

// A node is a terminal field when none of its kids carries a /T of its own (its kids, if any,
// are only its widgets).
int is_terminal_field(fz_context* Context, pdf_obj* Node) {
  pdf_obj* Kids = pdf_dict_get(Context, Node, PDF_NAME(Kids));
  const int Count = pdf_array_len(Context, Kids);
  for (int I = 0; I < Count; ++I)
    if (pdf_dict_get(Context, pdf_array_get(Context, Kids, I), PDF_NAME(T)) != nullptr) return 0;
  return 1;
}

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

int read_field(fz_context* Context, pdf_obj* Field, RawField* Raw) {
  int IsRead = 0;
  fz_var(IsRead);
  fz_try(Context) {
    Raw->Name = pdf_field_name(Context, Field);
    pdf_obj* Tooltip = pdf_dict_get(Context, Field, PDF_NAME(TU));
    if (pdf_is_string(Context, Tooltip)) Raw->Tooltip = pdf_to_text_string(Context, Tooltip);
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
      Raw->Printed = pdf_sprint_obj(Context, nullptr, 0, &Length, Value, 1, 0);
    }
    pdf_obj* MaxLength = pdf_dict_get_inheritable(Context, Field, PDF_NAME(MaxLen));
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
      for (int Depth = 0; Depth < MAX_FIELD_DEPTH && pdf_dict_get(Context, Field, PDF_NAME(T)) == nullptr &&
                          pdf_dict_get(Context, Field, PDF_NAME(Parent)) != nullptr;
           ++Depth)
        Field = pdf_dict_get(Context, Field, PDF_NAME(Parent));
      Name = pdf_field_name(Context, Field);
      for (int J = 0; J < Count; ++J)
        if (std::strcmp(Name, Names[J]) == 0) pdf_dict_put_text_string(Context, Field, PDF_NAME(V), Values[J]);
      fz_free(Context, Name);
      Name = nullptr;
    }
    IsDone = 1;
  }
  fz_always(Context) { fz_free(Context, Name); }
  fz_catch(Context) { IsDone = 0; }
  return IsDone;
}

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

// ---- The contexts documents are read in.
//
// Making a MuPDF context is costly (its colour management, font and store set-up, the document
// handlers), so one is made for the whole process and every document gets a clone of it: the
// clone shares the set-up, the resource store and the glyph cache, and has an exception stack of
// its own, so documents are read on several threads at once. The shared parts are guarded by
// the locks below. What a document reads does not depend on what another left in the store: its
// entries are keyed by the document's own objects and go with it.

struct BaseContext {
  std::mutex Locks[FZ_LOCK_MAX];
  fz_locks_context Table{};
  fz_context* Context = nullptr;
};

// Called from MuPDF's C frames: never unwinds.
void lock_shared(void* User, int Lock) noexcept { static_cast<BaseContext*>(User)->Locks[Lock].lock(); }
void unlock_shared(void* User, int Lock) noexcept { static_cast<BaseContext*>(User)->Locks[Lock].unlock(); }

// A context of its own for one document, which the caller drops; null when there is not enough
// memory. The first call makes the shared one, which is kept until the process ends: a reader
// on another thread may still clone it while the program quits.
fz_context* new_document_context() {
  static std::mutex Making;
  static BaseContext* Base = nullptr;
  {
    const std::lock_guard<std::mutex> Lock(Making);
    if (Base == nullptr) {
      auto* Made = new BaseContext;
      Made->Table = {Made, lock_shared, unlock_shared};
      Made->Context = fz_new_context(nullptr, &Made->Table, FZ_STORE_DEFAULT);
      if (Made->Context == nullptr) {
        delete Made;
        return nullptr;
      }
      fz_register_document_handlers(Made->Context);
      Base = Made;
    }
  }
  return fz_clone_context(Base->Context);
}

}  // namespace

namespace {
// A picture read once, by its object number: a picture drawn on many pages (a letterhead's logo)
// is decoded and encoded on the first of them only.
struct ReadPicture {
  QByteArray Data;
  QString Extension;
  qsizetype StoredBytes = 0;
};
using PictureCache = std::unordered_map<int, ReadPicture>;
}  // namespace

struct PdfDocument::Impl {
  fz_context* Context = nullptr;
  fz_document* Document = nullptr;
  int PageCount = 0;
  mutable PictureCache Pictures;

  ~Impl() {
    if (Context == nullptr) return;
    fz_drop_document(Context, Document);
    fz_drop_context(Context);
  }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> State) : impl_(std::move(State)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& Path, QString* Reason) { return open(Path, Reason, nullptr); }

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& Path, QString* Reason, QString* ReaderError) {
  const auto Fail = [&](const QString& Why) -> std::unique_ptr<PdfDocument> {
    if (Reason != nullptr) *Reason = Why;
    log_exception(QStringLiteral("pdf document"), Why);
    return nullptr;
  };
  const QString Name = QFileInfo(Path).fileName();
  if (!QFileInfo(Path).isFile())
    return Fail(QStringLiteral("The PDF file \"%1\" was not found. Check that it still exists and try again.").arg(Name));
  auto State = std::make_unique<Impl>();
  State->Context = new_document_context();
  if (State->Context == nullptr)
    return Fail(QStringLiteral("There was not enough memory to open \"%1\". Close other programs and try again.").arg(Name));
  const std::string Encoded = QFile::encodeName(Path).toStdString();
  char Message[MESSAGE_SIZE] = {0};
  State->Document = open_document(State->Context, Encoded.c_str(), Message, MESSAGE_SIZE);
  if (State->Document != nullptr) State->PageCount = count_pages(State->Context, State->Document);
  if (State->Document != nullptr && State->PageCount < 0) std::strncpy(Message, "its pages cannot be counted", MESSAGE_SIZE - 1);
  if (ReaderError != nullptr) *ReaderError = QString::fromUtf8(Message);
  if (State->Document == nullptr || State->PageCount < 0)
    return Fail(QStringLiteral("\"%1\" could not be read as a PDF. It may be damaged; try exporting it again.").arg(Name));
  return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(State)));
}

std::optional<bool> PdfDocument::needs_password(const QString& Path) {
  if (!QFileInfo(Path).isFile()) return std::nullopt;
  fz_context* Context = new_document_context();
  if (Context == nullptr) return std::nullopt;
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
      for (fz_stext_char* Char = Line->first_char; Char != nullptr; Char = Char->next)
        Entry.Text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&Char->c), 1);
      Entry.Box = QRectF(QPointF(Line->bbox.x0, Line->bbox.y0), QPointF(Line->bbox.x1, Line->bbox.y1));
      Lines.push_back(std::move(Entry));
    }
  }
  fz_drop_stext_page(impl_->Context, Text);
  return Lines;
}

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

json_text::Json read_pdf_form_fields(const QString& FilePath) {
  json_text::Json Records = json_text::Json::array();
  const std::unique_ptr<PdfDocument> Document = PdfDocument::open(FilePath);
  if (!Document) return Records;
  const auto Fields = Document->form_fields();
  if (!Fields) return Records;
  const std::vector<std::pair<QString, int>> TopLevel = Document->top_level_max_lengths();
  for (const PdfFormField& Field : *Fields) {
    int MaxLength = Field.MaxLength;
    if (MaxLength == 0) {
      // The form's own field array, read last entry first so that a later field of a name wins.
      for (auto It = TopLevel.rbegin(); It != TopLevel.rend(); ++It)
        if (It->first == Field.Name) {
          MaxLength = It->second;
          break;
        }
    }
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

// ---- The page walk, pictures and font programs.
//
// MuPDF's own interpreter runs the page into a device of ours, which receives the decoded text;
// its operator table is patched so that a hook of ours sees each operator first, in stream
// order, and forwards it. Each text-showing operator is flushed to the device on its own, so one
// operator gives one piece of text. The base matrix is the identity: positions stay in the
// content's own space. Hooks are plain C frames; everything that touches C++ objects runs in
// the noexcept functions they call, which catch everything and never unwind into MuPDF.
namespace qz {
namespace {

struct Originals {
  void (*op_q)(fz_context*, pdf_processor*);
  void (*op_Q)(fz_context*, pdf_processor*);
  void (*op_cm)(fz_context*, pdf_processor*, float, float, float, float, float, float);
  void (*op_w)(fz_context*, pdf_processor*, float);
  void (*op_m)(fz_context*, pdf_processor*, float, float);
  void (*op_l)(fz_context*, pdf_processor*, float, float);
  void (*op_re)(fz_context*, pdf_processor*, float, float, float, float);
  void (*op_S)(fz_context*, pdf_processor*);
  void (*op_s)(fz_context*, pdf_processor*);
  void (*op_F)(fz_context*, pdf_processor*);
  void (*op_f)(fz_context*, pdf_processor*);
  void (*op_fstar)(fz_context*, pdf_processor*);
  void (*op_B)(fz_context*, pdf_processor*);
  void (*op_Bstar)(fz_context*, pdf_processor*);
  void (*op_b)(fz_context*, pdf_processor*);
  void (*op_bstar)(fz_context*, pdf_processor*);
  void (*op_n)(fz_context*, pdf_processor*);
  void (*op_W)(fz_context*, pdf_processor*);
  void (*op_Wstar)(fz_context*, pdf_processor*);
  void (*op_ET)(fz_context*, pdf_processor*);
  void (*op_Tf)(fz_context*, pdf_processor*, const char*, pdf_font_desc*, float);
  void (*op_TJ)(fz_context*, pdf_processor*, pdf_obj*);
  void (*op_Tj)(fz_context*, pdf_processor*, char*, size_t);
  void (*op_squote)(fz_context*, pdf_processor*, char*, size_t);
  void (*op_dquote)(fz_context*, pdf_processor*, float, float, char*, size_t);
  void (*op_CS)(fz_context*, pdf_processor*, const char*, fz_colorspace*);
  void (*op_cs)(fz_context*, pdf_processor*, const char*, fz_colorspace*);
  void (*op_SC_pattern)(fz_context*, pdf_processor*, const char*, pdf_pattern*, int, float*);
  void (*op_sc_pattern)(fz_context*, pdf_processor*, const char*, pdf_pattern*, int, float*);
  void (*op_SC_shade)(fz_context*, pdf_processor*, const char*, fz_shade*);
  void (*op_sc_shade)(fz_context*, pdf_processor*, const char*, fz_shade*);
  void (*op_SC_color)(fz_context*, pdf_processor*, int, float*);
  void (*op_sc_color)(fz_context*, pdf_processor*, int, float*);
  void (*op_G)(fz_context*, pdf_processor*, float);
  void (*op_g)(fz_context*, pdf_processor*, float);
  void (*op_RG)(fz_context*, pdf_processor*, float, float, float);
  void (*op_rg)(fz_context*, pdf_processor*, float, float, float);
  void (*op_K)(fz_context*, pdf_processor*, float, float, float, float);
  void (*op_k)(fz_context*, pdf_processor*, float, float, float, float);
  void (*op_Do_image)(fz_context*, pdf_processor*, const char*, fz_image*);
  void (*op_Do_form)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*);
};

struct Frame {
  fz_matrix Ctm = fz_identity;
  QString BaseFont;
  fz_colorspace* Fill = nullptr;
  fz_colorspace* Stroke = nullptr;
};

// The state of one walk; made and destroyed outside the MuPDF boundary.
struct Walk {
  Originals O{};
  PdfContentSink* Sink = nullptr;
  fz_cookie* Cookie = nullptr;
  Frame Now;
  std::vector<Frame> Saved;
  std::vector<pdf_obj*> Resources;  // borrowed; the innermost last
  bool Stopped = false;
  // The text operator being shown.
  bool InText = false;
  PdfShownText Piece;
  bool HasOrigin = false;
};

thread_local Walk* CurrentWalk = nullptr;

PdfMatrix matrix_of(const fz_matrix& M) { return {M.a, M.b, M.c, M.d, M.e, M.f}; }

// Reports an operator with numeric operands; 1 when the walk must stop.
int report(Walk* W, const char* Name, const float* Numbers, int Count) noexcept {
  try {
    std::vector<PdfOperand> Operands;
    for (int I = 0; I < Count; ++I) Operands.push_back(PdfOperand{true, double(Numbers[I]), {}});
    if (!W->Sink->on_operator(QString::fromLatin1(Name), Operands, matrix_of(W->Now.Ctm))) W->Stopped = true;
  } catch (...) {
    log_current_exception(QStringLiteral("pdf_document: report"));
    W->Stopped = true;
  }
  return W->Stopped ? 1 : 0;
}

int report_name(Walk* W, const char* Name, const char* Operand) noexcept {
  try {
    std::vector<PdfOperand> Operands{PdfOperand{false, 0.0, u'/' + QString::fromUtf8(Operand)}};
    if (!W->Sink->on_operator(QString::fromLatin1(Name), Operands, matrix_of(W->Now.Ctm))) W->Stopped = true;
  } catch (...) {
    log_current_exception(QStringLiteral("pdf_document: report_name"));
    W->Stopped = true;
  }
  return W->Stopped ? 1 : 0;
}

void stop_if(fz_context* Context, Walk* W, int Stop) {
  if (Stop == 0) return;
  if (W->Cookie != nullptr) W->Cookie->abort = 1;
  fz_throw(Context, FZ_ERROR_ABORT, "the page holds more content than an import reads");
}

void save_state(Walk* W) noexcept {
  try {
    W->Saved.push_back(W->Now);
  } catch (...) {
    log_current_exception(QStringLiteral("pdf_document: save_state"));
    W->Stopped = true;
  }
}

void restore_state(Walk* W) noexcept {
  if (W->Saved.empty()) return;
  W->Now = std::move(W->Saved.back());
  W->Saved.pop_back();
}

// The /BaseFont of a font dictionary as the one key both the runs and the font programs use:
// "/" and the name as the file spells it once its #xx escapes are decoded. Empty without one.
QString base_font_key(const char* Name) {
  if (Name == nullptr || *Name == '\0') return {};
  const QByteArray Bytes(Name);
  QString Text = QString::fromUtf8(Bytes);
  if (Text.contains(QChar::ReplacementCharacter)) Text = QString::fromLatin1(Bytes);
  return u'/' + Text;
}

// The /BaseFont bytes of a font dictionary, borrowed; null when it has none.
const char* base_font_name(fz_context* Context, pdf_obj* Font) {
  pdf_obj* Base = pdf_dict_get(Context, Font, PDF_NAME(BaseFont));
  if (pdf_is_name(Context, Base)) return pdf_to_name(Context, Base);
  if (pdf_is_string(Context, Base)) return pdf_to_str_buf(Context, Base);
  return nullptr;
}

void set_font(Walk* W, const char* Name) noexcept {
  try {
    W->Now.BaseFont = base_font_key(Name);
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: set_font"));
    W->Now.BaseFont.clear();
  }
}

void begin_text(Walk* W) noexcept {
  W->InText = true;
  W->HasOrigin = false;
  // The text's buffer is kept from piece to piece: a sink that keeps no copy of it leaves it to
  // be filled again without an allocation for every glyph.
  QString Text = std::move(W->Piece.Text);
  if (Text.isDetached()) Text.resize(0);
  else Text = QString();
  W->Piece = PdfShownText{};
  W->Piece.Text = std::move(Text);
}

int end_text(Walk* W) noexcept {
  W->InText = false;
  try {
    if (!W->Piece.Text.isEmpty()) {
      W->Piece.BaseFont = W->Now.BaseFont;
      if (!W->Sink->on_text(W->Piece)) W->Stopped = true;
    }
  } catch (...) {
    log_current_exception(QStringLiteral("pdf_document: end_text"));
    W->Stopped = true;
  }
  return W->Stopped ? 1 : 0;
}

void add_glyph(Walk* W, int Ucs, bool SpaceBefore, double X, double Y, double Size, double EndX,
               double SpaceWidth) noexcept {
  if (!W->InText || Ucs < 0) return;
  try {
    W->Piece.EndX = EndX;
    if (!W->HasOrigin) {
      W->HasOrigin = true;
      W->Piece.X = X;
      W->Piece.Y = Y;
      W->Piece.PointSize = Size;
      W->Piece.SpaceWidth = SpaceWidth;
    } else if (SpaceBefore && !W->Piece.Text.endsWith(u' ') && Ucs != ' ') {
      W->Piece.Text += u' ';
    }
    // A character of the basic plane is appended as it is; any other goes through the decoder,
    // which pairs the surrogates or puts the replacement character for what is no character.
    if (Ucs < 0xD800 || (Ucs >= 0xE000 && Ucs < 0x10000)) {
      W->Piece.Text += QChar(char16_t(Ucs));
    } else {
      const char32_t Code = char32_t(Ucs);
      W->Piece.Text += QString::fromUcs4(&Code, 1);
    }
  } catch (...) {
    log_current_exception(QStringLiteral("pdf_document: add_glyph"));
    W->Stopped = true;
  }
}

// ---- the device: text only

void device_text(fz_context* Context, const fz_text* Text, fz_matrix Ctm) {
  Walk* W = CurrentWalk;
  if (W == nullptr || !W->InText) return;
  for (const fz_text_span* Span = Text->head; Span != nullptr; Span = Span->next) {
    const fz_matrix Full = fz_concat(Span->trm, Ctm);
    const double Size = std::hypot(double(Full.c), double(Full.d));
    const double FontSize = std::hypot(double(Span->trm.c), double(Span->trm.d));
    const double Ax = Span->trm.a, Ay = Span->trm.b;
    const double Along = std::hypot(Ax, Ay);
    // The font's own space, scaled like its glyphs; 0 when the font has none (a subset often
    // leaves it out) or its advance is not a plausible space.
    double SpaceEm = 0.0;
    if (const int SpaceGlyph = fz_encode_character(Context, Span->font, ' '); SpaceGlyph > 0 && FontSize > 0.0) {
      const double Em = fz_advance_glyph(Context, Span->font, SpaceGlyph, int(Span->wmode));
      if (Em >= 0.1 && Em <= 1.0) SpaceEm = Em;
    }
    const double SpaceWidth = SpaceEm * Size;
    double EndX = 0.0, EndY = 0.0;
    for (int I = 0; I < Span->len; ++I) {
      const fz_text_item& Item = Span->items[I];
      bool Gap = false;
      if (I > 0 && Along > 0.0 && FontSize > 0.0) {
        const double Step = ((Item.x - EndX) * Ax + (Item.y - EndY) * Ay) / Along;
        // A gap wider than half the font's space (a quarter em when it has none) parts two words.
        Gap = Step > 0.5 * (SpaceEm > 0.0 ? SpaceEm : 0.25) * FontSize;
      }
      if (Item.gid >= 0) {
        const double Advance = fz_advance_glyph(Context, Span->font, Item.gid, int(Span->wmode));
        EndX = Item.x + Advance * Ax;
        EndY = Item.y + Advance * Ay;
      } else if (I == 0) {
        EndX = Item.x;
        EndY = Item.y;
      }
      const fz_point At = fz_transform_point_xy(Item.x, Item.y, Ctm);
      const fz_point End = fz_transform_point_xy(EndX, EndY, Ctm);
      add_glyph(W, Item.ucs, Gap, At.x, At.y, Size, End.x, SpaceWidth);
    }
  }
}

void dev_fill_text(fz_context* C, fz_device*, const fz_text* T, fz_matrix M, fz_colorspace*, const float*, float,
                   fz_color_params) {
  device_text(C, T, M);
}
void dev_stroke_text(fz_context* C, fz_device*, const fz_text* T, const fz_stroke_state*, fz_matrix M, fz_colorspace*,
                     const float*, float, fz_color_params) {
  device_text(C, T, M);
}
void dev_clip_text(fz_context* C, fz_device*, const fz_text* T, fz_matrix M, fz_rect) { device_text(C, T, M); }
void dev_clip_stroke_text(fz_context* C, fz_device*, const fz_text* T, const fz_stroke_state*, fz_matrix M, fz_rect) {
  device_text(C, T, M);
}
void dev_ignore_text(fz_context* C, fz_device*, const fz_text* T, fz_matrix M) { device_text(C, T, M); }

// ---- the operator hooks

#define QZ_WALK Walk* W = CurrentWalk

void hook_q(fz_context* C, pdf_processor* P) {
  QZ_WALK;
  stop_if(C, W, report(W, "q", nullptr, 0));
  save_state(W);
  W->O.op_q(C, P);
}
void hook_Q(fz_context* C, pdf_processor* P) {
  QZ_WALK;
  stop_if(C, W, report(W, "Q", nullptr, 0));
  restore_state(W);
  W->O.op_Q(C, P);
}
void hook_cm(fz_context* C, pdf_processor* P, float A, float B, float Cc, float D, float E, float F) {
  QZ_WALK;
  W->Now.Ctm = fz_concat(fz_make_matrix(A, B, Cc, D, E, F), W->Now.Ctm);
  W->O.op_cm(C, P, A, B, Cc, D, E, F);
}
void hook_w(fz_context* C, pdf_processor* P, float Width) {
  QZ_WALK;
  stop_if(C, W, report(W, "w", &Width, 1));
  W->O.op_w(C, P, Width);
}
void hook_m(fz_context* C, pdf_processor* P, float X, float Y) {
  QZ_WALK;
  const float N[2] = {X, Y};
  stop_if(C, W, report(W, "m", N, 2));
  W->O.op_m(C, P, X, Y);
}
void hook_l(fz_context* C, pdf_processor* P, float X, float Y) {
  QZ_WALK;
  const float N[2] = {X, Y};
  stop_if(C, W, report(W, "l", N, 2));
  W->O.op_l(C, P, X, Y);
}
void hook_re(fz_context* C, pdf_processor* P, float X, float Y, float Wd, float H) {
  QZ_WALK;
  const float N[4] = {X, Y, Wd, H};
  stop_if(C, W, report(W, "re", N, 4));
  W->O.op_re(C, P, X, Y, Wd, H);
}
#define QZ_PLAIN_HOOK(FN, NAME)                   \
  void hook_##FN(fz_context* C, pdf_processor* P) { \
    QZ_WALK;                                      \
    stop_if(C, W, report(W, NAME, nullptr, 0));   \
    W->O.op_##FN(C, P);                           \
  }
QZ_PLAIN_HOOK(S, "S")
QZ_PLAIN_HOOK(s, "s")
QZ_PLAIN_HOOK(F, "F")
QZ_PLAIN_HOOK(f, "f")
QZ_PLAIN_HOOK(fstar, "f*")
QZ_PLAIN_HOOK(B, "B")
QZ_PLAIN_HOOK(Bstar, "B*")
QZ_PLAIN_HOOK(b, "b")
QZ_PLAIN_HOOK(bstar, "b*")
QZ_PLAIN_HOOK(n, "n")
QZ_PLAIN_HOOK(W, "W")
QZ_PLAIN_HOOK(Wstar, "W*")
#undef QZ_PLAIN_HOOK

void hook_Tf(fz_context* C, pdf_processor* P, const char* Name, pdf_font_desc* Font, float Size) {
  QZ_WALK;
  const char* Base = nullptr;
  if (!W->Resources.empty() && Name != nullptr) {
    pdf_obj* Dict = pdf_dict_gets(C, pdf_dict_get(C, W->Resources.back(), PDF_NAME(Font)), Name);
    Base = base_font_name(C, Dict);
  }
  set_font(W, Base);
  W->O.op_Tf(C, P, Name, Font, Size);
}

// A text-showing operator, flushed to the device on its own.
#define QZ_SHOW(CALL)          \
  QZ_WALK;                     \
  begin_text(W);               \
  CALL;                        \
  W->O.op_ET(C, P);            \
  stop_if(C, W, end_text(W));

void hook_TJ(fz_context* C, pdf_processor* P, pdf_obj* Array) { QZ_SHOW(W->O.op_TJ(C, P, Array)) }
void hook_Tj(fz_context* C, pdf_processor* P, char* Str, size_t Len) { QZ_SHOW(W->O.op_Tj(C, P, Str, Len)) }
void hook_squote(fz_context* C, pdf_processor* P, char* Str, size_t Len) { QZ_SHOW(W->O.op_squote(C, P, Str, Len)) }
void hook_dquote(fz_context* C, pdf_processor* P, float Aw, float Ac, char* Str, size_t Len) {
  QZ_SHOW(W->O.op_dquote(C, P, Aw, Ac, Str, Len))
}
#undef QZ_SHOW

void hook_CS(fz_context* C, pdf_processor* P, const char* Name, fz_colorspace* Space) {
  QZ_WALK;
  W->Now.Stroke = Space;
  W->O.op_CS(C, P, Name, Space);
}
void hook_cs(fz_context* C, pdf_processor* P, const char* Name, fz_colorspace* Space) {
  QZ_WALK;
  W->Now.Fill = Space;
  W->O.op_cs(C, P, Name, Space);
}
void hook_SC_pattern(fz_context* C, pdf_processor* P, const char* Name, pdf_pattern* Pat, int N, float* Color) {
  QZ_WALK;
  stop_if(C, W, report_name(W, "SCN", Name == nullptr ? "" : Name));
  W->O.op_SC_pattern(C, P, Name, Pat, N, Color);
}
void hook_sc_pattern(fz_context* C, pdf_processor* P, const char* Name, pdf_pattern* Pat, int N, float* Color) {
  QZ_WALK;
  stop_if(C, W, report_name(W, "scn", Name == nullptr ? "" : Name));
  W->O.op_sc_pattern(C, P, Name, Pat, N, Color);
}
void hook_SC_shade(fz_context* C, pdf_processor* P, const char* Name, fz_shade* Shade) {
  QZ_WALK;
  stop_if(C, W, report_name(W, "SCN", Name == nullptr ? "" : Name));
  W->O.op_SC_shade(C, P, Name, Shade);
}
void hook_sc_shade(fz_context* C, pdf_processor* P, const char* Name, fz_shade* Shade) {
  QZ_WALK;
  stop_if(C, W, report_name(W, "scn", Name == nullptr ? "" : Name));
  W->O.op_sc_shade(C, P, Name, Shade);
}

// Colour operands as the sink reads them: grey, RGB and CMYK components as given, any other
// space (separation, DeviceN, indexed, Lab ...) converted to RGB by the reader.
int report_color(fz_context* C, Walk* W, const char* Name, fz_colorspace* Space, int N, const float* Color) {
  const enum fz_colorspace_type Type = Space == nullptr ? FZ_COLORSPACE_NONE : fz_colorspace_type(C, Space);
  if (Space == nullptr || Type == FZ_COLORSPACE_GRAY || Type == FZ_COLORSPACE_RGB || Type == FZ_COLORSPACE_BGR ||
      Type == FZ_COLORSPACE_CMYK)
    return report(W, Name, Color, N);
  float Rgb[3] = {0, 0, 0};
  fz_convert_color(C, Space, Color, fz_device_rgb(C), Rgb, nullptr, fz_default_color_params);
  return report(W, Name, Rgb, 3);
}
void hook_SC_color(fz_context* C, pdf_processor* P, int N, float* Color) {
  QZ_WALK;
  stop_if(C, W, report_color(C, W, "SCN", W->Now.Stroke, N, Color));
  W->O.op_SC_color(C, P, N, Color);
}
void hook_sc_color(fz_context* C, pdf_processor* P, int N, float* Color) {
  QZ_WALK;
  stop_if(C, W, report_color(C, W, "scn", W->Now.Fill, N, Color));
  W->O.op_sc_color(C, P, N, Color);
}
void hook_G(fz_context* C, pdf_processor* P, float G) {
  QZ_WALK;
  W->Now.Stroke = nullptr;
  stop_if(C, W, report(W, "G", &G, 1));
  W->O.op_G(C, P, G);
}
void hook_g(fz_context* C, pdf_processor* P, float G) {
  QZ_WALK;
  W->Now.Fill = nullptr;
  stop_if(C, W, report(W, "g", &G, 1));
  W->O.op_g(C, P, G);
}
void hook_RG(fz_context* C, pdf_processor* P, float R, float G, float B) {
  QZ_WALK;
  W->Now.Stroke = nullptr;
  const float N[3] = {R, G, B};
  stop_if(C, W, report(W, "RG", N, 3));
  W->O.op_RG(C, P, R, G, B);
}
void hook_rg(fz_context* C, pdf_processor* P, float R, float G, float B) {
  QZ_WALK;
  W->Now.Fill = nullptr;
  const float N[3] = {R, G, B};
  stop_if(C, W, report(W, "rg", N, 3));
  W->O.op_rg(C, P, R, G, B);
}
void hook_K(fz_context* C, pdf_processor* P, float Cy, float M, float Y, float K) {
  QZ_WALK;
  W->Now.Stroke = nullptr;
  const float N[4] = {Cy, M, Y, K};
  stop_if(C, W, report(W, "K", N, 4));
  W->O.op_K(C, P, Cy, M, Y, K);
}
void hook_k(fz_context* C, pdf_processor* P, float Cy, float M, float Y, float K) {
  QZ_WALK;
  W->Now.Fill = nullptr;
  const float N[4] = {Cy, M, Y, K};
  stop_if(C, W, report(W, "k", N, 4));
  W->O.op_k(C, P, Cy, M, Y, K);
}
void hook_Do_image(fz_context* C, pdf_processor* P, const char* Name, fz_image* Image) {
  QZ_WALK;
  stop_if(C, W, report_name(W, "Do", Name == nullptr ? "" : Name));
  W->O.op_Do_image(C, P, Name, Image);
}

int push_form(Walk* W, const fz_matrix& Matrix, pdf_obj* Resources) noexcept {
  try {
    W->Saved.push_back(W->Now);
    W->Now.Ctm = fz_concat(Matrix, W->Now.Ctm);
    W->Resources.push_back(Resources);
  } catch (...) {
    log_current_exception(QStringLiteral("pdf_document: push_form"));
    W->Stopped = true;
  }
  return W->Stopped ? 1 : 0;
}

void pop_form(Walk* W) noexcept {
  restore_state(W);
  if (W->Resources.size() > 1) W->Resources.pop_back();
}

void hook_Do_form(fz_context* C, pdf_processor* P, const char* Name, pdf_obj* Form, pdf_obj* PageResources) {
  QZ_WALK;
  stop_if(C, W, report_name(W, "Do", Name == nullptr ? "" : Name));
  pdf_obj* Resources = pdf_dict_get(C, Form, PDF_NAME(Resources));
  if (Resources == nullptr) Resources = PageResources;
  const fz_matrix Matrix = pdf_dict_get_matrix(C, Form, PDF_NAME(Matrix));
  stop_if(C, W, push_form(W, Matrix, Resources));
  fz_try(C) { W->O.op_Do_form(C, P, Name, Form, PageResources); }
  fz_always(C) { pop_form(W); }
  fz_catch(C) { fz_rethrow(C); }
}
#undef QZ_WALK

void install_hooks(pdf_processor* P, Originals* O) {
#define QZ_HOOK(FN)  \
  O->op_##FN = P->op_##FN; \
  if (P->op_##FN != nullptr) P->op_##FN = hook_##FN;
  QZ_HOOK(q) QZ_HOOK(Q) QZ_HOOK(cm) QZ_HOOK(w) QZ_HOOK(m) QZ_HOOK(l) QZ_HOOK(re) QZ_HOOK(S) QZ_HOOK(s) QZ_HOOK(F)
  QZ_HOOK(f) QZ_HOOK(fstar) QZ_HOOK(B) QZ_HOOK(Bstar) QZ_HOOK(b) QZ_HOOK(bstar) QZ_HOOK(n) QZ_HOOK(W) QZ_HOOK(Wstar)
  QZ_HOOK(Tf) QZ_HOOK(TJ) QZ_HOOK(Tj) QZ_HOOK(squote) QZ_HOOK(dquote) QZ_HOOK(CS) QZ_HOOK(cs) QZ_HOOK(SC_pattern)
  QZ_HOOK(sc_pattern) QZ_HOOK(SC_shade) QZ_HOOK(sc_shade) QZ_HOOK(SC_color) QZ_HOOK(sc_color) QZ_HOOK(G) QZ_HOOK(g)
  QZ_HOOK(RG) QZ_HOOK(rg) QZ_HOOK(K) QZ_HOOK(k) QZ_HOOK(Do_image) QZ_HOOK(Do_form)
#undef QZ_HOOK
  O->op_ET = P->op_ET;
}

int set_page_resources(Walk* W, pdf_obj* Resources) noexcept {
  try {
    W->Resources.assign(1, Resources);
  } catch (...) {
    log_current_exception(QStringLiteral("pdf_document: set_page_resources"));
    return 0;
  }
  return 1;
}

// 1 when the page was walked to its end.
int run_walk(fz_context* Context, ::pdf_document* Document, int Index, Walk* W, char* Message) {
  pdf_page* Page = nullptr;
  fz_device* Device = nullptr;
  pdf_processor* Processor = nullptr;
  int IsDone = 0;
  fz_var(Page);
  fz_var(Device);
  fz_var(Processor);
  fz_var(IsDone);
  fz_try(Context) {
    Page = pdf_load_page(Context, Document, Index);
    pdf_obj* Resources = pdf_page_resources(Context, Page);
    pdf_obj* Contents = pdf_page_contents(Context, Page);
    if (set_page_resources(W, Resources) == 0) fz_throw(Context, FZ_ERROR_GENERIC, "out of memory");
    Device = fz_new_device_of_size(Context, sizeof(fz_device));
    Device->fill_text = dev_fill_text;
    Device->stroke_text = dev_stroke_text;
    Device->clip_text = dev_clip_text;
    Device->clip_stroke_text = dev_clip_stroke_text;
    Device->ignore_text = dev_ignore_text;
    // Pictures are read from the operators; the interpreter still asks the device to take them.
    Device->fill_image = [](fz_context*, fz_device*, fz_image*, fz_matrix, float, fz_color_params) {};
    Processor = pdf_new_run_processor(Context, Device, fz_identity, "View", nullptr, nullptr, W->Cookie);
    install_hooks(Processor, &W->O);
    CurrentWalk = W;
    pdf_process_contents(Context, Processor, Document, Resources, Contents, W->Cookie);
    pdf_close_processor(Context, Processor);
    fz_close_device(Context, Device);
    IsDone = W->Stopped || W->Cookie->abort != 0 ? 0 : 1;
    if (IsDone == 0) std::strncpy(Message, "the page holds more content than an import reads", MESSAGE_SIZE - 1);
  }
  fz_always(Context) {
    CurrentWalk = nullptr;
    pdf_drop_processor(Context, Processor);
    fz_drop_device(Context, Device);
    if (Page != nullptr) fz_drop_page(Context, &Page->super);
  }
  fz_catch(Context) {
    copy_message(Context, Message);
    IsDone = 0;
  }
  return IsDone;
}

int media_box(fz_context* Context, ::pdf_document* Document, int Index, float* Width, float* Height) {
  int IsRead = 0;
  fz_var(IsRead);
  fz_try(Context) {
    pdf_obj* Page = pdf_lookup_page_obj(Context, Document, Index);
    pdf_obj* Box = pdf_dict_get_inheritable(Context, Page, PDF_NAME(MediaBox));
    if (pdf_array_len(Context, Box) == 4) {
      int Numbers = 1;
      for (int I = 0; I < 4; ++I) Numbers = Numbers && pdf_is_number(Context, pdf_array_get(Context, Box, I));
      if (Numbers) {
        const fz_rect R = pdf_to_rect(Context, Box);
        *Width = R.x1 - R.x0;
        *Height = R.y1 - R.y0;
        IsRead = 1;
      }
    }
  }
  fz_catch(Context) { IsRead = 0; }
  return IsRead;
}

// Every picture read out of a file in this process, and those decoded into a pixmap on the way.
std::atomic<long long> PicturesRead{0};
std::atomic<long long> PixmapsDecoded{0};

}  // namespace

// What is left of a picture once the document has given what it holds of it.
struct PdfPictureWork::Job {
  enum class Step {
    None,      // nothing left: written already, or it cannot be read
    Samples,   // Bytes are samples of Kind, Stride bytes a row, to write as PNG
    FaxRows,   // Bytes are fax-coded rows to decode with Params into one-bit rows, then write
    PngRows,   // Bytes are a zlib stream of PNG rows of Kind, to keep as the image data of a PNG
  };
  Step Left = Step::None;
  QByteArray Name;  // the picture's path from the page, UTF-8, no extension
  qsizetype StoredBytes = 0;
  QByteArray Bytes;
  int Width = 0;
  int Height = 0;
  std::ptrdiff_t Stride = 0;
  pdf_png::Samples Kind = pdf_png::Samples::Gray8;
  // Samples that are each 0 or 255 of a one-bit grey picture: tried as a one-bit PNG first.
  bool IsOneBit = false;
  int XRes = 0;
  int YRes = 0;
  fz_compression_params Params{};
  bool IsMask = false;
};

namespace {

void add_picture(std::vector<PdfPicture>* Out, const char* Name, const char* Extension, const unsigned char* Data,
                 size_t Size) noexcept {
  try {
    Out->push_back(PdfPicture{QString::fromUtf8(Name) + QString::fromLatin1(Extension),
                              QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size))});
    ++PicturesRead;
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: add_picture"));
  }
}

// Png, written for the picture Name, into Out; false, with nothing added, when it is empty.
bool add_png(std::vector<PdfPicture>* Out, const char* Name, QByteArray Png) noexcept {
  if (Png.isEmpty()) return false;
  try {
    Out->push_back(PdfPicture{QString::fromUtf8(Name) + QStringLiteral(".png"), std::move(Png)});
    ++PicturesRead;
    return true;
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: add_png"));
    return false;
  }
}

// A one-bit grey picture, whose decoded samples are each 0 or 255, into Out as a one-bit grey
// PNG: the same pixels as the eight-bit PNG of its samples at an eighth of the bytes to
// compress. False, with nothing added, when a sample is neither or the PNG cannot be written;
// the caller then writes the eight-bit PNG.
bool add_one_bit_picture(std::vector<PdfPicture>* Out, const char* Name, const unsigned char* Samples, int Width,
                         int Height, std::ptrdiff_t Stride, int XRes, int YRes) noexcept {
  try {
    const std::size_t RowBytes = (std::size_t(Width) + 7) / 8;
    std::vector<unsigned char> Bits(RowBytes * std::size_t(Height), 0);
    constexpr std::uint64_t LowBits = 0x0101010101010101ULL;
    // Gathers the low bits of eight bytes into one, the byte at the lowest address highest.
    constexpr std::uint64_t Gather = 0x8040201008040201ULL;
    for (int Y = 0; Y < Height; ++Y) {
      const unsigned char* Row = Samples + std::ptrdiff_t(Y) * Stride;
      unsigned char* Packed = Bits.data() + std::size_t(Y) * RowBytes;
      int X = 0;
      // Eight samples at a time: each byte 0x00 or 0xff, read in memory order.
      for (; X + 8 <= Width; X += 8) {
        std::uint64_t Word = 0;
        for (int I = 0; I < 8; ++I) Word |= std::uint64_t(Row[X + I]) << (8 * I);
        const std::uint64_t Lows = Word & LowBits;
        if (Word != Lows * 0xffU) return false;
        Packed[X >> 3] = static_cast<unsigned char>((Lows * Gather) >> 56);
      }
      for (; X < Width; ++X) {
        if (Row[X] == 255) Packed[X >> 3] |= static_cast<unsigned char>(0x80 >> (X & 7));
        else if (Row[X] != 0) return false;
      }
    }
    return add_png(Out, Name,
                   pdf_png::encode(Bits.data(), Width, Height, std::ptrdiff_t(RowBytes), pdf_png::Samples::Gray1, XRes, YRes));
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: add_one_bit_picture"));
    return false;
  }
}

// How the project's PNG writer takes a pixmap of Components samples a pixel, Alpha of them its
// alpha: grey or RGB, each with or without alpha (their colour premultiplied), or a bare alpha
// plane (a stencil mask) written as grey. None for any other layout.
std::optional<pdf_png::Samples> pixmap_samples(int Components, int Alpha) {
  if (Alpha == 0 && Components == 1) return pdf_png::Samples::Gray8;
  if (Alpha == 0 && Components == 3) return pdf_png::Samples::Rgb8;
  if (Alpha != 0 && Components == 1) return pdf_png::Samples::Gray8;
  if (Alpha != 0 && Components == 2) return pdf_png::Samples::GrayAlpha8;
  if (Alpha != 0 && Components == 4) return pdf_png::Samples::RgbAlpha8;
  return std::nullopt;
}

// Whether the picture is fax-coded with decoded rows that are already its one-bit samples: a grey
// scan's as they come, a stencil mask's (which has no colour space) once inverted. No decode
// array, no colour key, a fax width that is the picture's own.
int is_plain_fax(fz_context* Context, const fz_image* Image, const fz_compressed_buffer* Compressed) {
  if (Compressed == nullptr || Compressed->buffer == nullptr || Compressed->params.type != FZ_IMAGE_FAX) return 0;
  if (Image->bpc != 1 || Image->n != 1 || Image->use_decode || Image->use_colorkey) return 0;
  if (!Image->imagemask &&
      (Image->colorspace == nullptr || fz_colorspace_type(Context, Image->colorspace) != FZ_COLORSPACE_GRAY))
    return 0;
  const int Rows = Compressed->params.u.fax.rows;
  return Compressed->params.u.fax.columns == Image->w && (Rows == 0 || Rows >= Image->h) ? 1 : 0;
}

// The kind of PNG rows a Flate-coded eight-bit grey or RGB picture stores when each of its rows
// begins with a PNG filter byte and nothing but the rows' filtering lies between the stream and
// the pixels; none otherwise.
std::optional<pdf_png::Samples> predicted_rows(fz_context* Context, const fz_image* Image,
                                               const fz_compressed_buffer* Compressed) {
  if (Compressed == nullptr || Compressed->buffer == nullptr || Compressed->params.type != FZ_IMAGE_FLATE) return {};
  const auto& Flate = Compressed->params.u.flate;
  if (Flate.predictor < 10 || Flate.bpc != 8 || Flate.columns != Image->w || Flate.colors != Image->n) return {};
  if (Image->bpc != 8 || Image->imagemask || Image->use_decode || Image->use_colorkey || Image->colorspace == nullptr)
    return {};
  const enum fz_colorspace_type Type = fz_colorspace_type(Context, Image->colorspace);
  if (Type == FZ_COLORSPACE_GRAY && Image->n == 1) return pdf_png::Samples::Gray8;
  if (Type == FZ_COLORSPACE_RGB && Image->n == 3) return pdf_png::Samples::Rgb8;
  return {};
}

// Keeps a copy of Size bytes at Data in Left, for the Step left to do; false, with nothing
// left to do, when there is no memory for it.
bool leave_bytes(PdfPictureWork::Job* Left, PdfPictureWork::Job::Step Step, const unsigned char* Data, size_t Size) noexcept {
  try {
    Left->Bytes = QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size));
    Left->Left = Step;
    return true;
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: leave_bytes"));
    Left->Left = PdfPictureWork::Job::Step::None;
    return false;
  }
}

// A fax scan's coded rows decoded into Rows (Expected bytes, the one-bit rows of the picture):
// the number of bytes its decoder gave, or -1 when it failed.
long long decode_fax_rows(fz_context* Context, fz_compressed_buffer* Compressed, unsigned char* Rows, size_t Expected) {
  fz_stream* Stream = nullptr;
  long long Count = -1;
  fz_var(Stream);
  fz_var(Count);
  fz_try(Context) {
    Stream = fz_open_image_decomp_stream_from_buffer(Context, Compressed, nullptr);
    Count = (long long)fz_read(Context, Stream, Rows, Expected);
  }
  fz_always(Context) { fz_drop_stream(Context, Stream); }
  fz_catch(Context) { Count = -1; }
  return Count;
}

// The same for Size coded bytes at Coded with Params, in a context of this thread's own.
long long decode_fax_copy(fz_context* Context, const fz_compression_params* Params, const unsigned char* Coded,
                          size_t Size, unsigned char* Rows, size_t Expected) {
  fz_compressed_buffer Compressed;
  std::memset(&Compressed, 0, sizeof(Compressed));
  Compressed.params = *Params;
  fz_buffer* Buffer = nullptr;
  long long Count = -1;
  fz_var(Buffer);
  fz_var(Count);
  fz_try(Context) {
    Buffer = fz_new_buffer_from_shared_data(Context, Coded, Size);
    Compressed.buffer = Buffer;
    Count = decode_fax_rows(Context, &Compressed, Rows, Expected);
  }
  fz_always(Context) { fz_drop_buffer(Context, Buffer); }
  fz_catch(Context) { Count = -1; }
  return Count;
}

// One picture resource into Out; nothing when it cannot be read. With Left, a picture whose
// writing takes time is left there instead, its bytes copied out: decoded samples to write as
// PNG, a fax scan's coded rows, or a stream of PNG rows to check.
void read_picture(fz_context* Context, ::pdf_document* Document, const char* Name, pdf_obj* Object,
                  std::vector<PdfPicture>* Out, PdfPictureWork::Job* Left = nullptr) {
  fz_image* Image = nullptr;
  fz_pixmap* Pixels = nullptr;
  fz_pixmap* Converted = nullptr;
  fz_buffer* Png = nullptr;
  fz_buffer* Bits = nullptr;
  fz_var(Image);
  fz_var(Pixels);
  fz_var(Converted);
  fz_var(Png);
  fz_var(Bits);
  fz_try(Context) {
    const long long Width = pdf_dict_get_int(Context, Object, PDF_NAME(Width));
    const long long Height = pdf_dict_get_int(Context, Object, PDF_NAME(Height));
    if (Width <= 0 || Height <= 0 || Width * Height > PdfDocument::MAX_PICTURE_PIXELS)
      fz_throw(Context, FZ_ERROR_GENERIC, "picture too large");
    Image = pdf_load_image(Context, Document, Object);
    fz_compressed_buffer* Compressed = fz_compressed_image_buffer(Context, Image);
    bool IsAdded = false;
    if (Compressed != nullptr && Compressed->params.type == FZ_IMAGE_JPEG && Compressed->buffer != nullptr) {
      unsigned char* Data = nullptr;
      const size_t Size = fz_buffer_storage(Context, Compressed->buffer, &Data);
      add_picture(Out, Name, ".jpg", Data, Size);
      IsAdded = true;
    } else if (const std::optional<pdf_png::Samples> Kind = predicted_rows(Context, Image, Compressed)) {
      // Its stored stream already is a PNG's image data: kept as it is, never decoded here.
      unsigned char* Data = nullptr;
      const size_t Size = fz_buffer_storage(Context, Compressed->buffer, &Data);
      if (Left != nullptr && leave_bytes(Left, PdfPictureWork::Job::Step::PngRows, Data, Size)) {
        Left->Kind = *Kind;
        Left->Width = Image->w;
        Left->Height = Image->h;
        Left->XRes = Image->xres;
        Left->YRes = Image->yres;
        IsAdded = true;
      } else {
        IsAdded = add_png(Out, Name, pdf_png::wrap_predicted(Data, Size, Image->w, Image->h, *Kind, Image->xres, Image->yres));
      }
    } else if (is_plain_fax(Context, Image, Compressed) != 0) {
      // The fax decoder's rows are packed bits, white 1: a one-bit grey PNG as they come (a
      // mask's inverted, as its pixmap would hold them), with no eight-bit pixmap in between. A
      // short stream goes the pixmap's way, which pads it.
      const size_t RowBytes = (size_t(Image->w) + 7) / 8;
      const size_t Expected = RowBytes * size_t(Image->h);
      unsigned char* Data = nullptr;
      const size_t Size = fz_buffer_storage(Context, Compressed->buffer, &Data);
      if (Left != nullptr && leave_bytes(Left, PdfPictureWork::Job::Step::FaxRows, Data, Size)) {
        Left->Params = Compressed->params;
        Left->Width = Image->w;
        Left->Height = Image->h;
        Left->IsMask = Image->imagemask != 0;
        Left->XRes = Image->xres;
        Left->YRes = Image->yres;
        IsAdded = true;
      } else {
        Bits = fz_new_buffer(Context, Expected);
        const long long Count = decode_fax_rows(Context, Compressed, Bits->data, Expected);
        if (Count < 0) fz_throw(Context, FZ_ERROR_GENERIC, "the fax scan cannot be decoded");
        Bits->len = size_t(Count);
        // A mask's painted samples are its zero bits; written as grey, painted is white.
        if (Image->imagemask)
          for (size_t I = 0; I < Bits->len; ++I) Bits->data[I] = static_cast<unsigned char>(~Bits->data[I]);
        if (Bits->len == Expected)
          IsAdded = add_png(Out, Name,
                            pdf_png::encode(Bits->data, Image->w, Image->h, std::ptrdiff_t(RowBytes),
                                            pdf_png::Samples::Gray1, Image->xres, Image->yres));
      }
    }
    if (!IsAdded) {
      Pixels = fz_get_pixmap_from_image(Context, Image, nullptr, nullptr, nullptr, nullptr);
      ++PixmapsDecoded;
      fz_pixmap* Source = Pixels;
      fz_colorspace* Space = fz_pixmap_colorspace(Context, Pixels);
      const enum fz_colorspace_type Type = Space == nullptr ? FZ_COLORSPACE_NONE : fz_colorspace_type(Context, Space);
      if (Space != nullptr && Type != FZ_COLORSPACE_GRAY && Type != FZ_COLORSPACE_RGB) {
        Converted = fz_convert_pixmap(Context, Pixels, fz_device_rgb(Context), nullptr, nullptr, fz_default_color_params, 1);
        Source = Converted;
      }
      const unsigned char* Samples = fz_pixmap_samples(Context, Source);
      const int W = fz_pixmap_width(Context, Source), H = fz_pixmap_height(Context, Source);
      const std::ptrdiff_t Stride = fz_pixmap_stride(Context, Source);
      const std::optional<pdf_png::Samples> Kind = pixmap_samples(Source->n, Source->alpha);
      const bool IsOneBit = Image->bpc == 1 && Source->n == 1 && Source->alpha == 0 && Type == FZ_COLORSPACE_GRAY;
      bool IsWritten = false;
      if (Kind && Left != nullptr &&
          leave_bytes(Left, PdfPictureWork::Job::Step::Samples, Samples, size_t(Stride) * size_t(H))) {
        Left->Width = W;
        Left->Height = H;
        Left->Stride = Stride;
        Left->Kind = *Kind;
        Left->IsOneBit = IsOneBit;
        Left->XRes = Source->xres;
        Left->YRes = Source->yres;
        IsWritten = true;
      } else if (Kind) {
        IsWritten = (IsOneBit && add_one_bit_picture(Out, Name, Samples, W, H, Stride, Source->xres, Source->yres)) ||
                    add_png(Out, Name, pdf_png::encode(Samples, W, H, Stride, *Kind, Source->xres, Source->yres));
      }
      if (!IsWritten) {
        Png = fz_new_buffer_from_pixmap_as_png(Context, Source, fz_default_color_params);
        unsigned char* Data = nullptr;
        const size_t Size = fz_buffer_storage(Context, Png, &Data);
        add_picture(Out, Name, ".png", Data, Size);
      }
    }
  }
  fz_always(Context) {
    fz_drop_buffer(Context, Bits);
    fz_drop_buffer(Context, Png);
    fz_drop_pixmap(Context, Converted);
    fz_drop_pixmap(Context, Pixels);
    fz_drop_image(Context, Image);
  }
  fz_catch(Context) {
    if (Left != nullptr) Left->Left = PdfPictureWork::Job::Step::None;
  }
}

// Form XObjects nest no deeper than this when their pictures are listed.
constexpr int MAX_FORM_DEPTH = 8;

int add_prefix(char* Path, size_t Size, size_t At, const char* Name) {
  const size_t Length = std::strlen(Name);
  if (At + Length + 2 >= Size) return 0;
  std::memcpy(Path + At, Name, Length);
  Path[At + Length] = '\0';
  return 1;
}

// The pictures of one resource dictionary, those of the forms it draws included, named by their
// path from the page ("Fm1/Im2" for a picture inside the form Fm1).
// Whether the picture at Path is one of Only (by the last part of its path); every picture is
// when there is no list.
bool is_asked_for(const QSet<QString>* Only, const char* Path) noexcept {
  if (Only == nullptr) return true;
  try {
    const char* Slash = std::strrchr(Path, '/');
    return Only->contains(QString::fromUtf8(Slash != nullptr ? Slash + 1 : Path));
  } catch (...) {
    // Reading a picture too many is harmless; the failure itself is worth a line in the log.
    log_current_exception(QStringLiteral("pdf_document: picture filter"));
    return true;
  }
}

// The picture numbered Number into Out under the name Path, when it was read before.
bool take_read_picture(PictureCache* Cache, int Number, const char* Path, std::vector<PdfPicture>* Out) noexcept {
  try {
    const auto Found = Cache->find(Number);
    if (Found == Cache->end()) return false;
    Out->push_back(PdfPicture{QString::fromUtf8(Path) + Found->second.Extension, Found->second.Data,
                              Found->second.StoredBytes});
    return true;
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: take_read_picture"));
    return false;
  }
}

void remember_picture(PictureCache* Cache, int Number, const PdfPicture& Picture) noexcept {
  try {
    const qsizetype Dot = Picture.Name.lastIndexOf(u'.');
    Cache->emplace(Number, ReadPicture{Picture.Data, Dot < 0 ? QString() : Picture.Name.mid(Dot), Picture.StoredBytes});
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: remember_picture"));
  }
}

// A picture listed unread into Refs, or read at once when it has no object number.
void add_ref(std::vector<PdfPictureRef>* Refs, const char* Path, int Number, int Generation, long long StoredBytes,
             std::vector<PdfPicture>* Read) noexcept {
  try {
    PdfPictureRef Ref{QString::fromUtf8(Path), Number, Generation, qsizetype(StoredBytes), std::nullopt};
    if (Read != nullptr) {
      if (Read->empty()) return;
      Ref.Read = std::move(Read->back());
      Ref.Read->StoredBytes = Ref.StoredBytes;
    }
    Refs->push_back(std::move(Ref));
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: add_ref"));
  }
}

// A picture with no object number of its own, read at once into Refs: it cannot be found again.
// read_picture catches every reader error, so nothing unwinds past the list it reads into.
void read_unnumbered_picture(fz_context* Context, ::pdf_document* Document, const char* Path, pdf_obj* Object,
                             long long StoredBytes, std::vector<PdfPictureRef>* Refs) noexcept {
  try {
    std::vector<PdfPicture> Read;
    read_picture(Context, Document, Path, Object, &Read);
    add_ref(Refs, Path, 0, 0, StoredBytes, &Read);
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: read_unnumbered_picture"));
  }
}

// With Refs, the pictures are listed there unread instead of read into Out.
void read_resource_pictures(fz_context* Context, ::pdf_document* Document, pdf_obj* Resources, char* Path, size_t At,
                            int Depth, const QSet<QString>* Only, PictureCache* Cache, std::vector<PdfPicture>* Out,
                            std::vector<PdfPictureRef>* Refs) {
  pdf_obj* Objects = pdf_dict_get(Context, Resources, PDF_NAME(XObject));
  const int Count = pdf_dict_len(Context, Objects);
  for (int I = 0; I < Count; ++I) {
    pdf_obj* Object = pdf_dict_get_val(Context, Objects, I);
    const char* Name = pdf_to_name(Context, pdf_dict_get_key(Context, Objects, I));
    pdf_obj* Subtype = pdf_dict_get(Context, Object, PDF_NAME(Subtype));
    if (add_prefix(Path, MESSAGE_SIZE, At, Name) == 0) continue;
    if (pdf_name_eq(Context, Subtype, PDF_NAME(Image))) {
      // Decoding and encoding a picture costs more than the rest of its page: only those asked for.
      if (is_asked_for(Only, Path)) {
        const int Number = pdf_is_indirect(Context, Object) ? pdf_to_num(Context, Object) : 0;
        if (Refs != nullptr) {
          const long long Stored = pdf_dict_get_int(Context, Object, PDF_NAME(Length));
          if (Number != 0) {
            add_ref(Refs, Path, Number, pdf_to_gen(Context, Object), Stored, nullptr);
          } else {
            read_unnumbered_picture(Context, Document, Path, Object, Stored, Refs);
          }
        } else if (Number == 0 || !take_read_picture(Cache, Number, Path, Out)) {
          const size_t Before = Out->size();
          read_picture(Context, Document, Path, Object, Out);
          if (Out->size() > Before) Out->back().StoredBytes = qsizetype(pdf_dict_get_int(Context, Object, PDF_NAME(Length)));
          if (Number != 0 && Out->size() > Before) remember_picture(Cache, Number, Out->back());
        }
      }
    } else if (pdf_name_eq(Context, Subtype, PDF_NAME(Form)) && Depth < MAX_FORM_DEPTH) {
      pdf_obj* Inner = pdf_dict_get(Context, Object, PDF_NAME(Resources));
      if (Inner == nullptr || Inner == Resources || pdf_mark_obj(Context, Object)) continue;
      const size_t Next = At + std::strlen(Name);
      Path[Next] = '/';
      Path[Next + 1] = '\0';
      fz_try(Context) { read_resource_pictures(Context, Document, Inner, Path, Next + 1, Depth + 1, Only, Cache, Out, Refs); }
      fz_always(Context) { pdf_unmark_obj(Context, Object); }
      fz_catch(Context) {}
    }
  }
}

int read_pictures(fz_context* Context, ::pdf_document* Document, int Index, const QSet<QString>* Only,
                  PictureCache* Cache, std::vector<PdfPicture>* Out, std::vector<PdfPictureRef>* Refs = nullptr) {
  int IsRead = 0;
  char Path[MESSAGE_SIZE] = {0};
  fz_var(IsRead);
  fz_try(Context) {
    pdf_obj* Page = pdf_lookup_page_obj(Context, Document, Index);
    read_resource_pictures(Context, Document, pdf_dict_get_inheritable(Context, Page, PDF_NAME(Resources)), Path, 0, 0,
                           Only, Cache, Out, Refs);
    IsRead = 1;
  }
  fz_catch(Context) { IsRead = 0; }
  return IsRead;
}

// The picture object Number into Out under the name Path, as read_resource_pictures reads it.
void read_numbered_picture(fz_context* Context, ::pdf_document* Document, int Number, int Generation, const char* Path,
                           std::vector<PdfPicture>* Out, PdfPictureWork::Job* Left = nullptr) {
  pdf_obj* Object = nullptr;
  fz_var(Object);
  fz_try(Context) {
    Object = pdf_new_indirect(Context, Document, Number, Generation);
    read_picture(Context, Document, Path, Object, Out, Left);
  }
  fz_always(Context) { pdf_drop_obj(Context, Object); }
  fz_catch(Context) {}
}

struct FontScan {
  std::vector<PdfFontProgram> Programs;
};

int has_font(FontScan* Scan, const char* Name) noexcept {
  try {
    const QString Key = base_font_key(Name);
    for (const PdfFontProgram& P : Scan->Programs)
      if (P.Key == Key) return 1;
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: has_font"));
    return 1;
  }
  return 0;
}

void add_font(FontScan* Scan, const char* Name, const char* Extension, const unsigned char* Data, size_t Size) noexcept {
  try {
    Scan->Programs.push_back(PdfFontProgram{base_font_key(Name),
                                            QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)),
                                            QString::fromLatin1(Extension)});
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("pdf_document: add_font"));
  }
}

// One font of a page's resources; passed over quietly when it cannot be read.
void scan_font(fz_context* Context, pdf_obj* Font, FontScan* Scan) {
  static const char* const Keys[3] = {"FontFile2", "FontFile3", "FontFile"};
  static const char* const Extensions[3] = {".ttf", ".otf", ".pfb"};
  fz_stream* Stream = nullptr;
  fz_buffer* Buffer = nullptr;
  fz_var(Stream);
  fz_var(Buffer);
  fz_try(Context) {
    const char* Name = base_font_name(Context, Font);
    if (Name != nullptr && *Name != '\0' && has_font(Scan, Name) == 0) {
      pdf_obj* Descriptor = pdf_dict_get(Context, Font, PDF_NAME(FontDescriptor));
      if (Descriptor == nullptr) {
        pdf_obj* Descendants = pdf_dict_get(Context, Font, PDF_NAME(DescendantFonts));
        if (pdf_array_len(Context, Descendants) > 0)
          Descriptor = pdf_dict_get(Context, pdf_array_get(Context, Descendants, 0), PDF_NAME(FontDescriptor));
      }
      for (int K = 0; Descriptor != nullptr && K < 3; ++K) {
        pdf_obj* File = pdf_dict_gets(Context, Descriptor, Keys[K]);
        if (File == nullptr) continue;
        // Read through a bounded stream: a program over the cap is not taken.
        int Truncated = 0;
        Stream = pdf_open_stream(Context, File);
        Buffer = fz_read_best(Context, Stream, 0, &Truncated, size_t(PdfDocument::MAX_FONT_PROGRAM_BYTES) + 1);
        unsigned char* Data = nullptr;
        const size_t Size = fz_buffer_storage(Context, Buffer, &Data);
        if (Truncated == 0 && Size > 0 && Size <= size_t(PdfDocument::MAX_FONT_PROGRAM_BYTES))
          add_font(Scan, Name, Extensions[K], Data, Size);
        break;
      }
    }
  }
  fz_always(Context) {
    fz_drop_buffer(Context, Buffer);
    fz_drop_stream(Context, Stream);
  }
  fz_catch(Context) {}
}

void scan_page_fonts(fz_context* Context, ::pdf_document* Document, int Index, FontScan* Scan) {
  fz_try(Context) {
    pdf_obj* Page = pdf_lookup_page_obj(Context, Document, Index);
    pdf_obj* Fonts = pdf_dict_get(Context, pdf_dict_get_inheritable(Context, Page, PDF_NAME(Resources)), PDF_NAME(Font));
    const int Count = pdf_dict_len(Context, Fonts);
    for (int I = 0; I < Count; ++I) scan_font(Context, pdf_dict_get_val(Context, Fonts, I), Scan);
  }
  fz_catch(Context) {}
}

int authenticate_empty(fz_context* Context, fz_document* Document) {
  int IsOpen = 0;
  fz_var(IsOpen);
  fz_try(Context) { IsOpen = fz_authenticate_password(Context, Document, "") != 0 ? 1 : 0; }
  fz_catch(Context) { IsOpen = 0; }
  return IsOpen;
}

}  // namespace

bool PdfDocument::authenticate_empty_password() {
  return authenticate_empty(impl_->Context, impl_->Document) != 0;
}

std::optional<QSizeF> PdfDocument::media_box_size(int Index) const {
  ::pdf_document* Document = pdf_document_from_fz_document(impl_->Context, impl_->Document);
  if (Document == nullptr || Index < 0 || Index >= impl_->PageCount) return std::nullopt;
  float Width = 0, Height = 0;
  if (media_box(impl_->Context, Document, Index, &Width, &Height) == 0) return std::nullopt;
  return QSizeF(double(Width), double(Height));
}

bool PdfDocument::walk_page(int Index, PdfContentSink& Sink, QString* Error) const {
  ::pdf_document* Document = pdf_document_from_fz_document(impl_->Context, impl_->Document);
  if (Document == nullptr || Index < 0 || Index >= impl_->PageCount) {
    if (Error != nullptr) *Error = QStringLiteral("the page cannot be read");
    return false;
  }
  fz_cookie Cookie;
  std::memset(&Cookie, 0, sizeof(Cookie));
  Walk State;
  State.Sink = &Sink;
  State.Cookie = &Cookie;
  char Message[MESSAGE_SIZE] = {0};
  const bool IsDone = run_walk(impl_->Context, Document, Index, &State, Message) != 0;
  if (!IsDone && Error != nullptr) *Error = QString::fromUtf8(Message);
  return IsDone;
}

std::vector<PdfPicture> PdfDocument::page_pictures(int Index, bool* IsRead, const QSet<QString>* Only) const {
  std::vector<PdfPicture> Pictures;
  ::pdf_document* Document = pdf_document_from_fz_document(impl_->Context, impl_->Document);
  const bool Read = Document != nullptr && Index >= 0 && Index < impl_->PageCount &&
                    read_pictures(impl_->Context, Document, Index, Only, &impl_->Pictures, &Pictures) != 0;
  if (IsRead != nullptr) *IsRead = Read;
  return Pictures;
}

std::vector<PdfPictureRef> PdfDocument::page_picture_refs(int Index, const QSet<QString>* Only) const {
  std::vector<PdfPictureRef> Refs;
  std::vector<PdfPicture> Unused;
  ::pdf_document* Document = pdf_document_from_fz_document(impl_->Context, impl_->Document);
  if (Document == nullptr || Index < 0 || Index >= impl_->PageCount ||
      read_pictures(impl_->Context, Document, Index, Only, &impl_->Pictures, &Unused, &Refs) == 0)
    return {};
  return Refs;
}

std::optional<PdfPicture> PdfDocument::read_picture(const PdfPictureRef& Ref) const {
  if (Ref.Read) return Ref.Read;
  ::pdf_document* Document = pdf_document_from_fz_document(impl_->Context, impl_->Document);
  if (Document == nullptr || Ref.Number <= 0) return std::nullopt;
  const QByteArray Path = Ref.Name.toUtf8();
  std::vector<PdfPicture> Out;
  if (!take_read_picture(&impl_->Pictures, Ref.Number, Path.constData(), &Out)) {
    read_numbered_picture(impl_->Context, Document, Ref.Number, Ref.Generation, Path.constData(), &Out);
    if (Out.empty()) return std::nullopt;
    Out.back().StoredBytes = Ref.StoredBytes;
    remember_picture(&impl_->Pictures, Ref.Number, Out.back());
  }
  if (Out.empty()) return std::nullopt;
  return std::move(Out.back());
}

PdfPictureWork PdfDocument::begin_picture(const PdfPictureRef& Ref) const {
  if (Ref.Read) return PdfPictureWork(Ref.Read, nullptr);
  ::pdf_document* Document = pdf_document_from_fz_document(impl_->Context, impl_->Document);
  if (Document == nullptr || Ref.Number <= 0) return {};
  const QByteArray Path = Ref.Name.toUtf8();
  std::vector<PdfPicture> Out;
  if (!take_read_picture(&impl_->Pictures, Ref.Number, Path.constData(), &Out)) {
    auto Left = std::make_unique<PdfPictureWork::Job>();
    read_numbered_picture(impl_->Context, Document, Ref.Number, Ref.Generation, Path.constData(), &Out, Left.get());
    if (Left->Left != PdfPictureWork::Job::Step::None) {
      Left->Name = Path;
      Left->StoredBytes = Ref.StoredBytes;
      return PdfPictureWork(std::nullopt, std::move(Left));
    }
    if (!Out.empty()) Out.back().StoredBytes = Ref.StoredBytes;
  }
  if (Out.empty()) return {};
  return PdfPictureWork(std::move(Out.back()), nullptr);
}

PdfPictureWork::PdfPictureWork() = default;
PdfPictureWork::PdfPictureWork(std::optional<PdfPicture> Written, std::unique_ptr<Job> Left)
    : job_(std::move(Left)), written_(std::move(Written)) {}
PdfPictureWork::PdfPictureWork(PdfPictureWork&&) noexcept = default;
PdfPictureWork& PdfPictureWork::operator=(PdfPictureWork&&) noexcept = default;
PdfPictureWork::~PdfPictureWork() = default;

bool PdfPictureWork::is_pending() const { return job_ && job_->Left != Job::Step::None; }

std::optional<PdfPicture> PdfPictureWork::finish(bool* NeedsReader) {
  if (NeedsReader != nullptr) *NeedsReader = false;
  if (!is_pending()) {
    std::optional<PdfPicture> Written = std::move(written_);
    written_.reset();
    return Written;
  }
  const std::unique_ptr<Job> Work = std::move(job_);
  const char* Name = Work->Name.constData();
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Work->Bytes.constData());
  std::vector<PdfPicture> Out;
  bool IsWritten = false;
  if (Work->Left == Job::Step::Samples) {
    IsWritten = (Work->IsOneBit && add_one_bit_picture(&Out, Name, Bytes, Work->Width, Work->Height, Work->Stride,
                                                       Work->XRes, Work->YRes)) ||
                add_png(&Out, Name, pdf_png::encode(Bytes, Work->Width, Work->Height, Work->Stride, Work->Kind,
                                                    Work->XRes, Work->YRes));
  } else if (Work->Left == Job::Step::PngRows) {
    // Rows that are not exactly the picture's are decoded by the reader after all.
    IsWritten = add_png(&Out, Name, pdf_png::wrap_predicted(Bytes, size_t(Work->Bytes.size()), Work->Width, Work->Height,
                                                            Work->Kind, Work->XRes, Work->YRes));
  } else {
    const size_t RowBytes = (size_t(Work->Width) + 7) / 8;
    const size_t Expected = RowBytes * size_t(Work->Height);
    std::vector<unsigned char> Rows(Expected);
    long long Count = -2;
    if (fz_context* Context = new_document_context()) {
      Count = decode_fax_copy(Context, &Work->Params, Bytes, size_t(Work->Bytes.size()), Rows.data(), Expected);
      fz_drop_context(Context);
    }
    // A coding the decoder refuses cannot be read any other way.
    if (Count == -1) return std::nullopt;
    if (Count == (long long)Expected) {
      // A mask's painted samples are its zero bits; written as grey, painted is white.
      if (Work->IsMask)
        for (unsigned char& Byte : Rows) Byte = static_cast<unsigned char>(~Byte);
      IsWritten = add_png(&Out, Name, pdf_png::encode(Rows.data(), Work->Width, Work->Height, std::ptrdiff_t(RowBytes),
                                                      pdf_png::Samples::Gray1, Work->XRes, Work->YRes));
    }
  }
  if (!IsWritten) {
    if (NeedsReader != nullptr) *NeedsReader = true;
    return std::nullopt;
  }
  Out.back().StoredBytes = Work->StoredBytes;
  return std::move(Out.back());
}

long long PdfDocument::pictures_read() { return PicturesRead.load(); }

long long PdfDocument::pixmaps_decoded() { return PixmapsDecoded.load(); }

std::vector<PdfFontProgram> PdfDocument::embedded_font_programs() const {
  FontScan Scan;
  ::pdf_document* Document = pdf_document_from_fz_document(impl_->Context, impl_->Document);
  if (Document == nullptr) return {};
  for (int I = 0; I < impl_->PageCount; ++I) scan_page_fonts(impl_->Context, Document, I, &Scan);
  return std::move(Scan.Programs);
}

}  // namespace qz
