#pragma once

#include "errors.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>

class QWidget;

// Creation by name of the top-level window with its view model, of the content screens and of
// the proposal exporters, so that no call site names a concrete class. The maps are filled by
// explicit register_*() calls at start-up (in the order the program lists its views, screens
// and exporters), on the GUI thread, and only read afterwards; they have no lock.
//
// This module links no widgets: views and screens are handed over as QWidget pointers whose
// class this file never needs to see.

namespace qz {

class BaseExporter;  // services/exporters/base.h

// Base of every view model. View models are no Qt objects; the view keeps a shared reference.
class ViewModel {
 public:
  virtual ~ViewModel() = default;
};

// A name that no registration made (or whose entry holds an empty constructor).
QZ_DECLARE_ERROR(NotRegisteredError, Error);

}  // namespace qz

namespace qz::registries {

// A new view model built from the named arguments given to create_view_with_viewmodel.
using ViewModelConstructor = std::function<std::shared_ptr<ViewModel>(const QVariantMap& Arguments)>;
// A new top-level view (no parent; the caller owns it) built on its view model.
using ViewConstructor = std::function<QWidget*(std::shared_ptr<ViewModel> Model)>;
// A new screen made as a child of Parent, or without a parent for nullptr. A screen made under
// the widget that will hold it is styled once; one made alone and adopted later has every one
// of its widgets styled again when it joins its new parent.
using ScreenConstructor = std::function<QWidget*(QWidget* Parent)>;
// A new screen without a parent; whoever adds it to a layout or stack takes it over.
using UnparentedScreenConstructor = std::function<QWidget*()>;
// A new exporter that the caller owns (ExportFactory::create wraps it at once).
using ExporterConstructor = std::function<BaseExporter*()>;

// Each registration replaces an earlier entry under the same name without a word (the entry
// keeps its place in the order) and writes its confirmation line to standard output.
// "✅ ViewModel registered: <name>"
void register_viewmodel(const QString& Name, ViewModelConstructor Constructor);
// "✅ View registered: <name> (UI: <ui_file>)", "None" for an absent form. A non-empty UiFile is
// mapped to ViewModelName, or to Name itself when ViewModelName is empty.
void register_view(const QString& Name, ViewConstructor Constructor, const QString& UiFile = QString(),
                   const QString& ViewModelName = QString());
// "✅ Screen registered: <name>"
void register_screen(const QString& Name, ScreenConstructor Constructor);
// The same for a constructor that takes no parent: its screen is made without one.
void register_screen(const QString& Name, UnparentedScreenConstructor Constructor);
// "✅ Exporter registered: <format_key>"
void register_exporter(const QString& FormatKey, ExporterConstructor Constructor);

// The constructors themselves; NotRegisteredError "ViewModel '<name>' not registered!" and
// "View '<name>' not registered!".
const ViewModelConstructor& get_viewmodel(const QString& Name);
const ViewConstructor& get_view(const QString& Name);

// The constructor registered under FormatKey; "Exporter '<format_key>' not registered!".
const ExporterConstructor& get_exporter(const QString& FormatKey);

// The view model name mapped to a form file, or empty when the form has no entry.
QString viewmodel_for_ui_file(const QString& UiFile);

// Builds the view model for ViewName, then the view on it: the form map answers for
// "<ViewName>.ui" (ViewName itself when it already ends in ".ui"); without an entry the view
// model's name is ViewName with every "Window" replaced by "ViewModel". Both names are checked
// before anything is built. Arguments go to the view model only. The caller owns the view.
std::pair<QWidget*, std::shared_ptr<ViewModel>> create_view_with_viewmodel(const QString& ViewName,
                                                                           const QVariantMap& Arguments = {});

// Shorthands for classes built without arguments.
template <class Model>
void register_viewmodel(const QString& Name) {
  register_viewmodel(Name, [](const QVariantMap&) -> std::shared_ptr<ViewModel> { return std::make_shared<Model>(); });
}
template <class Screen>
void register_screen(const QString& Name) {
  register_screen(Name, ScreenConstructor([](QWidget* Parent) -> QWidget* { return new Screen(Parent); }));
}
template <class Format>
void register_exporter(const QString& FormatKey) {
  register_exporter(FormatKey, []() -> BaseExporter* { return new Format(); });
}

}  // namespace qz::registries

namespace qz {

class ScreenFactory {
 public:
  ScreenFactory() = delete;
  // A new screen on every call, made under Parent when its constructor takes one and otherwise
  // without a parent; "Screen '<name>' not registered!".
  static QWidget* create(const QString& Name, QWidget* Parent = nullptr);
  static bool is_registered(const QString& Name);
};

class ExportFactory {
 public:
  ExportFactory() = delete;
  // A new exporter on every call; "Exporter '<format_key>' not registered!". A template only so
  // that it is compiled where the exporter class is complete (the caller's side).
  template <class Base = BaseExporter>
  static std::unique_ptr<Base> create(const QString& FormatKey) {
    return std::unique_ptr<Base>(registries::get_exporter(FormatKey)());
  }
  // Every registered key in the order each was first registered; a fresh copy per call.
  static QStringList available_formats();
};

}  // namespace qz
