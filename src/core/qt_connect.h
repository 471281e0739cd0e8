#pragma once

#include "core/guarded.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <source_location>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qz::connect_detail {
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Where std::source_location is missing (clang 14 over this standard library, used for the fuzz
// build), the same facts come from the compiler's builtins, evaluated at the caller.
struct SourceLocation {
  static constexpr SourceLocation current(const char* File = __builtin_FILE(), const char* Function = __builtin_FUNCTION(),
                                          unsigned Line = __builtin_LINE()) noexcept {
    return SourceLocation{File, Function, Line};
  }
  constexpr const char* file_name() const noexcept { return File; }
  constexpr const char* function_name() const noexcept { return Function; }
  constexpr unsigned line() const noexcept { return Line; }
  const char* File = "";
  const char* Function = "";
  unsigned Line = 0;
};
#endif
}  // namespace qz::connect_detail

// The one way a signal reaches the program's code. Qt's libraries here are built without
// exception support, so an exception must never unwind through the frame that emitted a signal:
// qz::connect runs the slot inside guarded(), which logs what it caught and hands it to the
// unexpected-error handler. Everything else is QObject::connect's own behaviour: the slot may take
// fewer arguments than the signal, the context object decides the thread a queued or automatic
// connection runs on, the connection ends when the sender or the context is destroyed, and the
// returned QMetaObject::Connection is what disconnects it (a functor connection cannot be undone
// by naming the member function again).
namespace qz {
namespace connect_detail {

template <class Signal>
struct SignalArguments;
template <class R, class C, class... A>
struct SignalArguments<R (C::*)(A...)> {
  using Type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct SignalArguments<R (C::*)(A...) const> {
  using Type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct SignalArguments<R (C::*)(A...) noexcept> {
  using Type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct SignalArguments<R (C::*)(A...) const noexcept> {
  using Type = std::tuple<A...>;
};

template <class Fn, class Arguments, std::size_t... I>
constexpr bool is_invocable_with_first(std::index_sequence<I...>) {
  return std::is_invocable_v<Fn&, std::tuple_element_t<I, Arguments>...>;
}

// How many of the signal's leading arguments the slot takes: the most it can be called with.
template <class Fn, class Arguments, std::size_t N = std::tuple_size_v<Arguments>>
constexpr std::size_t slot_argument_count() {
  if constexpr (is_invocable_with_first<Fn, Arguments>(std::make_index_sequence<N>())) {
    return N;
  } else {
    static_assert(N > 0, "the slot cannot be called with the signal's arguments");
    return slot_argument_count<Fn, Arguments, N - 1>();
  }
}

// A functor that takes exactly the arguments the slot uses, so Qt passes it those and no more.
template <class Arguments, class Fn, std::size_t... I>
auto guarded_slot(QString Context, Fn Body, std::index_sequence<I...>) {
  return [Context = std::move(Context), Body = std::move(Body)](std::tuple_element_t<I, Arguments>... Values) mutable {
    guarded(Context, [&] { std::invoke(Body, std::forward<std::tuple_element_t<I, Arguments>>(Values)...); });
  };
}

// A member function called on the context object, as a functor whose call reports whether it
// can take a given argument list (so the argument count above works for it too).
template <class Object, class Method>
auto bind_to(Object* Receiver, Method Member) {
  return [Receiver, Member](auto&&... Values)
             -> decltype(std::invoke(Member, Receiver, std::forward<decltype(Values)>(Values)...)) {
    return std::invoke(Member, Receiver, std::forward<decltype(Values)>(Values)...);
  };
}

QString describe_location(const SourceLocation& Where);

template <class Sender, class Signal, class Context, class Slot>
QMetaObject::Connection connect_guarded(const Sender* From, Signal Emitted, Context* To, Slot&& Fn, QString Name,
                                        Qt::ConnectionType Type) {
  using Arguments = typename SignalArguments<Signal>::Type;
  if constexpr (std::is_member_function_pointer_v<std::decay_t<Slot>>) {
    auto Bound = bind_to(To, std::forward<Slot>(Fn));
    constexpr std::size_t Count = slot_argument_count<decltype(Bound), Arguments>();
    return QObject::connect(From, Emitted, To,
                            guarded_slot<Arguments>(std::move(Name), std::move(Bound), std::make_index_sequence<Count>()),
                            Type);
  } else {
    using Body = std::decay_t<Slot>;
    constexpr std::size_t Count = slot_argument_count<Body, Arguments>();
    return QObject::connect(
        From, Emitted, To,
        guarded_slot<Arguments>(std::move(Name), Body(std::forward<Slot>(Fn)), std::make_index_sequence<Count>()), Type);
  }
}

}  // namespace connect_detail

// Connects Emitted to a functor, or to a member function called on To. The context named in
// crash.log is the function that made the connection.
template <class Sender, class Signal, class Context, class Slot>
QMetaObject::Connection connect(const Sender* From, Signal Emitted, Context* To, Slot&& Fn,
                                Qt::ConnectionType Type = Qt::AutoConnection,
                                connect_detail::SourceLocation Where = connect_detail::SourceLocation::current()) {
  return connect_detail::connect_guarded(From, Emitted, To, std::forward<Slot>(Fn),
                                         connect_detail::describe_location(Where), Type);
}

// The same with a name for crash.log that reads better than the connecting function's.
template <class Sender, class Signal, class Context, class Slot>
QMetaObject::Connection connect(const Sender* From, Signal Emitted, Context* To, Slot&& Fn, const QString& Name,
                                Qt::ConnectionType Type = Qt::AutoConnection) {
  return connect_detail::connect_guarded(From, Emitted, To, std::forward<Slot>(Fn), Name, Type);
}

}  // namespace qz
