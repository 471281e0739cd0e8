#include "services/pdf_document.h"

#include "core/crash_logger.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <mupdf/fitz.h>
}

#include <string>

namespace qz {
namespace {

// The MuPDF boundary. Its errors unwind with longjmp, so everything between fz_try and fz_catch
// is plain C: no object with a destructor lives across it and nothing throws through it.

fz_document* open_document(fz_context* Context, const char* Path) {
  fz_document* Document = nullptr;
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

}  // namespace

struct PdfDocument::Impl {
  fz_context* Context = nullptr;
  fz_document* Document = nullptr;
  int PageCount = 0;

  ~Impl() {
    if (Context == nullptr) return;
    fz_drop_document(Context, Document);
    fz_drop_context(Context);
  }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> State) : impl_(std::move(State)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& Path, QString* Reason) {
  const auto Fail = [&](const QString& Why) -> std::unique_ptr<PdfDocument> {
    if (Reason != nullptr) *Reason = Why;
    log_exception(QStringLiteral("pdf document"), Why);
    return nullptr;
  };
  const QString Name = QFileInfo(Path).fileName();
  if (!QFileInfo(Path).isFile())
    return Fail(QStringLiteral("The PDF file \"%1\" was not found. Check that it still exists and try again.").arg(Name));
  auto State = std::make_unique<Impl>();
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
