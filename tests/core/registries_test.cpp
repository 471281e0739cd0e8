/*
 * Exercises the process-wide registries that map names to constructors for view models, views,
 * screens and exporters. Small helpers register lambdas that count their calls and return null
 * widgets, so the tests can follow which constructor ran, with which arguments and how often,
 * without a user interface. Creating a view by name first resolves and builds its view model, then
 * hands that model to the view constructor. Because registrations outlast a test, the checks
 * either use names of their own or filter the shared lists down to them.
 */
#include "core/registries.h"

#include "services/exporters/exporter.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <string>

namespace qz {
namespace {

using namespace registries;

// The maps live for the whole process and are never emptied, so every test uses names of its own.

struct RecordingModel : ViewModel {
  explicit RecordingModel(QVariantMap A = {}) : Arguments(std::move(A)) {}
  // Keeps what the model constructor was given, so that a test can read the arguments back after
  // creation.
  QVariantMap Arguments;
};

// The registered lambdas hold a reference to this object and stay in the registry after the test
// ends. A name registered with it must therefore not be created again once the object has gone out
// of scope.
struct Built {
  int Views = 0;
  int Models = 0;
  std::shared_ptr<ViewModel> ModelSeen;
};

void register_model(const QString& Name, Built& Counts) {
  register_viewmodel(Name, [&Counts](const QVariantMap& A) -> std::shared_ptr<ViewModel> {
    ++Counts.Models;
    return std::make_shared<RecordingModel>(A);
  });
}

// An empty UiFile registers the view without a form, and an empty ModelName leaves the view model
// to be found by name.
void register_recording_view(const QString& Name, Built& Counts, const QString& UiFile = QString(),
                             const QString& ModelName = QString()) {
  register_view(
      Name,
      [&Counts](std::shared_ptr<ViewModel> Model) -> QWidget* {
        ++Counts.Views;
        // Keeps the shared pointer the view was given, so the test can compare it with the one
        // returned to the caller.
        Counts.ModelSeen = std::move(Model);
        return nullptr;  // no widgets in this binary; the pairing is what is under test
      },
      UiFile, ModelName);
}

// Turns a failed look-up into its text, so that one comparison checks both that the call threw and
// what it said. Exceptions of another type pass through and fail the test; a call that succeeds
// gives "(no error)", which matches none of the expected messages.
std::string message_of(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const NotRegisteredError& E) {
    return E.message().toStdString();
  }
  return "(no error)";
}

TEST(ViewRegistry, BuildsTheViewOnItsViewModelAndPassesArgumentsToTheModelOnly) {
  Built Counts;
  register_model(QStringLiteral("PairViewModel"), Counts);
  register_recording_view(QStringLiteral("PairWindow"), Counts, QStringLiteral("Pair.ui"), QStringLiteral("PairViewModel"));

  const auto [View, Model] =
      create_view_with_viewmodel(QStringLiteral("PairWindow"), {{QStringLiteral("Theme"), QStringLiteral("light")}});
  EXPECT_EQ(View, nullptr);
  ASSERT_NE(Model, nullptr);
  EXPECT_EQ(Model, Counts.ModelSeen) << "the view is built on the returned view model";
  // The cast holds because register_model makes a RecordingModel for this name.
  EXPECT_EQ(static_cast<RecordingModel&>(*Model).Arguments.value(QStringLiteral("Theme")).toString(), QStringLiteral("light"));
  EXPECT_EQ(Counts.Models, 1);
  EXPECT_EQ(Counts.Views, 1);
}

// Which view model a view name resolves to: the form map for "<name>.ui" first, then the name
// with every "Window" turned into "ViewModel".
TEST(ViewRegistry, ResolvesTheViewModelNameFromTheFormMapOrTheViewName) {
  struct Case {
    const char* ViewName;
    const char* UiFile;      // registered with the view; nullptr for none
    const char* ModelName;   // registered with the view
    const char* Expected;    // the view-model name that must be built
  };
  // "OtherFormWindow" shows the order of the steps: the key looked up is "OtherFormWindow.ui", but
  // the form was registered as "Unrelated.ui", so "Nope" is not used and replacing "Window" gives
  // "OtherFormViewModel".
  const Case Cases[] = {
      {"MapWindow", "MapWindow.ui", "MapModelA", "MapModelA"},
      {"Form.ui", "Form.ui", "FormModel", "FormModel"},            // a name ending in .ui is the key itself
      {"SelfNamed", "SelfNamed.ui", "", "SelfNamed"},              // form without a model name maps to the view
      {"OtherFormWindow", "Unrelated.ui", "Nope", "OtherFormViewModel"},  // the form key is the view's own
      {"WindowWindow", nullptr, "", "ViewModelViewModel"},         // every occurrence is replaced
      {"Editor", nullptr, "", "Editor"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.ViewName);
    Built Counts;
    const QString Expected = QString::fromLatin1(C.Expected);
    // The expected name is the one registered with this Counts, so resolving to another name would
    // throw or leave Counts.Models at 0.
    register_model(Expected, Counts);
    register_recording_view(QString::fromLatin1(C.ViewName), Counts,
                            C.UiFile ? QString::fromLatin1(C.UiFile) : QString(), QString::fromLatin1(C.ModelName));
    create_view_with_viewmodel(QString::fromLatin1(C.ViewName));
    EXPECT_EQ(Counts.Models, 1);
    EXPECT_EQ(Counts.Views, 1);
  }
  EXPECT_TRUE(viewmodel_for_ui_file(QStringLiteral("WindowWindow.ui")).isEmpty()) << "no form, no map entry";
}

TEST(ViewRegistry, UnknownNamesFailWithTheirMessageBeforeAnythingIsBuilt) {
  Built Counts;
  // This view exists but its derived model name, "OrphanViewModel", does not, which separates a
  // missing model from a missing view.
  register_recording_view(QStringLiteral("OrphanWindow"), Counts);
  EXPECT_EQ(message_of([] { create_view_with_viewmodel(QStringLiteral("GhostWindow")); }),
            "View 'GhostWindow' not registered!");
  EXPECT_EQ(message_of([] { create_view_with_viewmodel(QStringLiteral("OrphanWindow")); }),
            "ViewModel 'OrphanViewModel' not registered!");
  // The view constructor was found for "OrphanWindow" yet has not run: the model look-up must fail
  // first, or a view would be built with no model to go with it.
  EXPECT_EQ(Counts.Views, 0);
  EXPECT_EQ(message_of([] { get_viewmodel(QStringLiteral("GhostViewModel")); }), "ViewModel 'GhostViewModel' not registered!");
  EXPECT_EQ(message_of([] { get_view(QStringLiteral("GhostWindow")); }), "View 'GhostWindow' not registered!");

  register_screen(QStringLiteral("EmptyScreen"), ScreenConstructor());
  EXPECT_EQ(message_of([] { ScreenFactory::create(QStringLiteral("EmptyScreen")); }), "Screen 'EmptyScreen' not registered!")
      << "an empty entry counts as not registered";
  EXPECT_EQ(message_of([] { ScreenFactory::create(QStringLiteral("Nowhere")); }), "Screen 'Nowhere' not registered!");
  EXPECT_FALSE(ScreenFactory::is_registered(QStringLiteral("Nowhere")));
}

TEST(ViewRegistry, RegistrationsWriteTheirConsoleLines) {
  Built Counts;
  // The capture must be ended by GetCapturedStdout before another one starts. Registrations made
  // between the two calls add to the compared text, in order.
  testing::internal::CaptureStdout();
  register_model(QStringLiteral("LineViewModel"), Counts);
  register_recording_view(QStringLiteral("LineWindow"), Counts, QStringLiteral("Line.ui"));
  register_recording_view(QStringLiteral("LineBare"), Counts);
  register_screen(QStringLiteral("LineScreen"), [] { return static_cast<QWidget*>(nullptr); });
  register_exporter<BaseExporter>(QStringLiteral("line_fmt"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "✅ ViewModel registered: LineViewModel\n"
            "✅ View registered: LineWindow (UI: Line.ui)\n"
            "✅ View registered: LineBare (UI: None)\n"
            "✅ Screen registered: LineScreen\n"
            "✅ Exporter registered: line_fmt\n");
  // LineWindow was registered with a form but no model name, so the form maps to the view's own
  // name.
  EXPECT_EQ(viewmodel_for_ui_file(QStringLiteral("Line.ui")), QStringLiteral("LineWindow"));
}

TEST(ScreenRegistry, EveryCreateBuildsAnewAndReRegisteringReplaces) {
  int First = 0, Second = 0;
  register_screen(QStringLiteral("CountedScreen"), [&First]() -> QWidget* { ++First; return nullptr; });
  ScreenFactory::create(QStringLiteral("CountedScreen"));
  ScreenFactory::create(QStringLiteral("CountedScreen"));
  // Replaces the constructor under the same name: the two creations before this line count in
  // First, the one after it in Second.
  register_screen(QStringLiteral("CountedScreen"), [&Second]() -> QWidget* { ++Second; return nullptr; });
  ScreenFactory::create(QStringLiteral("CountedScreen"));
  EXPECT_EQ(First, 2);
  EXPECT_EQ(Second, 1);
}

// A typed registration builds its screen under the parent it is given; a constructor that takes
// no parent builds it without one.
TEST(ScreenRegistry, AScreenIsMadeUnderTheParentItIsGivenWhenItsConstructorTakesOne) {
  int Anchor = 0;
  auto* Parent = reinterpret_cast<QWidget*>(&Anchor);  // only passed along, never used
  QWidget* Seen = nullptr;
  int Unparented = 0;
  register_screen(QStringLiteral("ParentedScreen"), ScreenConstructor([&Seen](QWidget* P) -> QWidget* {
                    Seen = P;
                    return nullptr;
                  }));
  register_screen(QStringLiteral("UnparentedScreen"), [&Unparented]() -> QWidget* {
    ++Unparented;
    return nullptr;
  });
  ScreenFactory::create(QStringLiteral("ParentedScreen"), Parent);
  EXPECT_EQ(Seen, Parent);
  // Seen still holds Parent from the call before, so a null here proves that leaving out the
  // parent passes null on.
  ScreenFactory::create(QStringLiteral("ParentedScreen"));
  EXPECT_EQ(Seen, nullptr);
  ScreenFactory::create(QStringLiteral("UnparentedScreen"), Parent);
  EXPECT_EQ(Unparented, 1);
  // Wrapping an empty parentless constructor in one that accepts a parent could give a callable
  // that looks filled but fails when run. The entry has to be recognised as empty instead.
  register_screen(QStringLiteral("UnparentedScreen"), UnparentedScreenConstructor());
  EXPECT_FALSE(ScreenFactory::is_registered(QStringLiteral("UnparentedScreen"))) << "an empty entry stays empty";
}

// Tag tells which registration built the exporter, since both constructors in the test return this
// same type.
struct TaggedExporter : BaseExporter {
  explicit TaggedExporter(int T) : Tag(T) {}
  int Tag;
};

// Picks the given keys out of the shared format list, which may hold entries from other tests. It
// walks the registry's list and not Keys, so the result keeps the registry's order and would show
// a key listed twice.
QStringList own_formats(const QStringList& Keys) {
  QStringList Mine;
  for (const QString& Key : ExportFactory::available_formats()) {
    if (Keys.contains(Key)) Mine.append(Key);
  }
  return Mine;
}

TEST(ExportRegistry, KeepsFirstRegistrationOrderAndReplacesInPlace) {
  const QStringList Keys{QStringLiteral("t_docx"), QStringLiteral("t_doc"), QStringLiteral("t_pdf"), QStringLiteral("t_txt")};
  for (const QString& Key : Keys) register_exporter(Key, []() -> BaseExporter* { return new TaggedExporter(1); });
  // "t_pdf" is third of four when it is registered again. Removing and appending it would move it
  // behind "t_txt", which the order check below would catch.
  register_exporter(QStringLiteral("t_pdf"), []() -> BaseExporter* { return new TaggedExporter(2); });

  EXPECT_EQ(own_formats(Keys), Keys) << "t_pdf keeps its first place and is listed once";
  auto A = ExportFactory::create(QStringLiteral("t_pdf"));
  auto B = ExportFactory::create(QStringLiteral("t_pdf"));
  EXPECT_NE(A.get(), B.get());
  EXPECT_EQ(static_cast<TaggedExporter&>(*A).Tag, 2) << "the later class replaced the earlier";

  QStringList Copy = ExportFactory::available_formats();
  Copy.clear();
  EXPECT_EQ(own_formats(Keys), Keys) << "the returned list is a copy";

  // A failed look-up must not leave an empty entry behind, as indexing a map with a missing key
  // would.
  const qsizetype Before = ExportFactory::available_formats().size();
  EXPECT_EQ(message_of([] { ExportFactory::create(QStringLiteral("xls")); }), "Exporter 'xls' not registered!");
  EXPECT_EQ(ExportFactory::available_formats().size(), Before);
}

}  // namespace
}  // namespace qz
