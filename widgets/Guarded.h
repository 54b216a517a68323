#pragma once

#include <QString>

#include <memory>
#include <type_traits>
#include <utility>

class QWidget;

// The application's title: the caption of its message boxes and of its task-bar entry.
inline constexpr char kApplicationTitle[] = "Program Software";

// The standard exception display: a modal message box with the application's title and the
// error's text. `parent` may be nullptr.
void showException(QWidget* parent, const QString& message);

namespace guard_detail {
void run(QWidget* parent, void (*call)(void*), void* handler);
}

// Runs an event handler so that no exception crosses Qt's event loop: what the handler throws is
// shown by showException() over `parent` (a std::exception with its what(), anything else with
// an empty message), and the event loop goes on.
//
// A handler that runs inside another guarded handler of the same event loop level, such as a
// slider's change handler run by a program change, lets its exception pass to the outer one, so
// that the outer handler is abandoned too. A nested event loop (a modal dialog) guards its own
// handlers again.
template <class Handler>
void guarded(QWidget* parent, Handler&& handler)
{
    guard_detail::run(
        parent, [](void* h) { (*static_cast<std::remove_reference_t<Handler>*>(h))(); },
        const_cast<void*>(static_cast<const void*>(std::addressof(handler))));
}
