/*
 * Holds five name-keyed tables: four of constructors and one from form file to view model name.
 * The register functions write to them, and the getters and ScreenFactory::create read through
 * require, which turns an unusable entry into NotRegisteredError. create_view_with_viewmodel joins
 * the view, form and view model tables to build a matched pair. A name must be registered before
 * it is asked for, since nothing is created on demand.
 */
#include "core/registries.h"

#include <cstdio>
#include <vector>

namespace qz::registries {

namespace {

// Insertion-ordered name -> value table. A later entry under an existing name replaces the
// value in place, so the name keeps the position of its first registration.
template <class Value>
class OrderedTable {
 public:
  void set(const QString& Name, Value Entry) {
    for (auto& Row : rows_) {
      if (Row.first == Name) {
        Row.second = std::move(Entry);
        return;
      }
    }
    rows_.emplace_back(Name, std::move(Entry));
  }
  // The pointer leads into the vector, and the getters pass it on as a reference: adding a new
  // name may move the rows and leave it dangling, so use it before registering more.
  const Value* find(const QString& Name) const {
    for (const auto& Row : rows_) {
      if (Row.first == Name) return &Row.second;
    }
    return nullptr;
  }
  QStringList names() const {
    QStringList Names;
    Names.reserve(qsizetype(rows_.size()));
    for (const auto& Row : rows_) Names.append(Row.first);
    return Names;
  }

 private:
  std::vector<std::pair<QString, Value>> rows_;
};

// Function-local statics: filled at start-up on the GUI thread, never emptied.
OrderedTable<ViewConstructor>& VIEW_REGISTRY() {
  static OrderedTable<ViewConstructor> Table;
  return Table;
}
OrderedTable<ViewModelConstructor>& VIEWMODEL_REGISTRY() {
  static OrderedTable<ViewModelConstructor> Table;
  return Table;
}
OrderedTable<QString>& UI_TO_VIEWMODEL_MAP() {
  static OrderedTable<QString> Table;
  return Table;
}
OrderedTable<ScreenConstructor>& SCREEN_REGISTRY() {
  static OrderedTable<ScreenConstructor> Table;
  return Table;
}
OrderedTable<ExporterConstructor>& EXPORTER_REGISTRY() {
  static OrderedTable<ExporterConstructor> Table;
  return Table;
}

// Developer lines; the user never sees them and nothing reads them.
void print_line(const QString& Line) {
  // The newline is joined first so that the line goes out in one write, and the flush makes it
  // appear at once even when standard output is buffered.
  const QByteArray Bytes = Line.toUtf8() + '\n';
  std::fwrite(Bytes.constData(), 1, size_t(Bytes.size()), stdout);
  std::fflush(stdout);
}

// A missing entry and one holding an empty constructor are both "not registered".
template <class Constructor>
const Constructor& require(const OrderedTable<Constructor>& Table, const QString& Name, const char* What) {
  const Constructor* Entry = Table.find(Name);
  // The second test catches an empty std::function, which would otherwise throw
  // std::bad_function_call when called.
  if (Entry == nullptr || !*Entry) {
    throw NotRegisteredError(QString::fromLatin1(What) + QStringLiteral(" '") + Name + QStringLiteral("' not registered!"));
  }
  return *Entry;
}

}  // namespace

void register_viewmodel(const QString& Name, ViewModelConstructor Constructor) {
  VIEWMODEL_REGISTRY().set(Name, std::move(Constructor));
  print_line(QStringLiteral("✅ ViewModel registered: ") + Name);
}

void register_view(const QString& Name, ViewConstructor Constructor, const QString& UiFile,
                   const QString& ViewModelName) {
  VIEW_REGISTRY().set(Name, std::move(Constructor));
  // A view registered again without a form leaves its earlier form mapping in place.
  if (!UiFile.isEmpty()) UI_TO_VIEWMODEL_MAP().set(UiFile, ViewModelName.isEmpty() ? Name : ViewModelName);
  // "None" appears only for a null UiFile; an empty but non-null one prints nothing after "UI: ",
  // though neither is mapped.
  print_line(QStringLiteral("✅ View registered: ") + Name + QStringLiteral(" (UI: ") +
             (UiFile.isNull() ? QStringLiteral("None") : UiFile) + QStringLiteral(")"));
}

void register_screen(const QString& Name, ScreenConstructor Constructor) {
  SCREEN_REGISTRY().set(Name, std::move(Constructor));
  print_line(QStringLiteral("✅ Screen registered: ") + Name);
}

void register_screen(const QString& Name, UnparentedScreenConstructor Constructor) {
  // An empty constructor stays empty, so the name still counts as not registered.
  ScreenConstructor Adapted;
  // The parent is dropped here, so the screen comes back unparented even when
  // ScreenFactory::create was given one.
  if (Constructor) Adapted = [Constructor = std::move(Constructor)](QWidget*) { return Constructor(); };
  // Adapted already has the type ScreenConstructor, so this picks the other overload, which stores
  // it and prints the line.
  register_screen(Name, std::move(Adapted));
}

void register_exporter(const QString& FormatKey, ExporterConstructor Constructor) {
  EXPORTER_REGISTRY().set(FormatKey, std::move(Constructor));
  print_line(QStringLiteral("✅ Exporter registered: ") + FormatKey);
}

const ViewModelConstructor& get_viewmodel(const QString& Name) {
  return require(VIEWMODEL_REGISTRY(), Name, "ViewModel");
}

const ViewConstructor& get_view(const QString& Name) { return require(VIEW_REGISTRY(), Name, "View"); }

const ExporterConstructor& get_exporter(const QString& FormatKey) {
  return require(EXPORTER_REGISTRY(), FormatKey, "Exporter");
}

QString viewmodel_for_ui_file(const QString& UiFile) {
  const QString* Entry = UI_TO_VIEWMODEL_MAP().find(UiFile);
  // Absence is told by an empty string rather than an exception, which lets
  // create_view_with_viewmodel go on to its naming rule.
  return Entry != nullptr ? *Entry : QString();
}

std::pair<QWidget*, std::shared_ptr<ViewModel>> create_view_with_viewmodel(const QString& ViewName,
                                                                           const QVariantMap& Arguments) {
  const ViewConstructor& MakeView = get_view(ViewName);
  const QString UiFile = ViewName.endsWith(QStringLiteral(".ui")) ? ViewName : ViewName + QStringLiteral(".ui");
  QString ModelName = viewmodel_for_ui_file(UiFile);
  // The copy is needed because replace changes the string in place. For "MainWindow" the form
  // looked up is "MainWindow.ui"; with no entry the model name becomes "MainViewModel".
  if (ModelName.isEmpty()) ModelName = QString(ViewName).replace(QStringLiteral("Window"), QStringLiteral("ViewModel"));
  const ViewModelConstructor& MakeModel = get_viewmodel(ModelName);
  std::shared_ptr<ViewModel> Model = MakeModel(Arguments);
  // The view gets its own shared reference, so Model is moved only afterwards, into the result;
  // view and caller then share one view model.
  QWidget* View = MakeView(Model);
  return {View, std::move(Model)};
}

}  // namespace qz::registries

namespace qz {

QWidget* ScreenFactory::create(const QString& Name, QWidget* Parent) {
  return registries::require(registries::SCREEN_REGISTRY(), Name, "Screen")(Parent);
}

bool ScreenFactory::is_registered(const QString& Name) {
  // Applies the same two tests as require, so true means that create finds a constructor it can
  // call.
  const auto* Entry = registries::SCREEN_REGISTRY().find(Name);
  return Entry != nullptr && *Entry;
}

// Lists keys without looking at their constructors: one registered with an empty constructor
// appears here, yet ExportFactory::create throws for it.
QStringList ExportFactory::available_formats() { return registries::EXPORTER_REGISTRY().names(); }

}  // namespace qz
