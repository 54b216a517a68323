/*
 * Drops the mouse, wheel, key, shortcut and touch input already waiting by swallowing it for one
 * pass of the event loop. DiscardQueuedInput puts a filter on the application, handles everything
 * queued, then takes the filter off. Other events, such as paints and timers, are still handled.
 */
#include "widgets/QueuedInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

class InputSink : public QObject {
protected:
    // A filter on the application object sees events for every receiver, so returning true here
    // means no widget gets them.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void DiscardQueuedInput()
{
    InputSink sink;
    QCoreApplication::instance()->installEventFilter(&sink);
    // What the window system queued while nobody read it arrives now, into the sink.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&sink);
}
