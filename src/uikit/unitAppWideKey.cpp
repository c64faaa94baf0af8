/*
 * Runs a command when an unmodified, non-repeated key is pressed anywhere in the program, by
 * filtering every event of the application; the filter object is a child of owner, so it goes when
 * owner is deleted, and its destructor removes the filter.
 */
#include "uikit/unitAppWideKey.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

class cAppWideKey : public QObject {
public:
    cAppWideKey(QObject* owner, int key, std::function<void()> command)
        : QObject(owner), Key(key), Command(std::move(command))
    {
        qApp->installEventFilter(this);
    }
    ~cAppWideKey() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key press passes the platform window first and the focused
        // widget next: take it once, at the widget.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped, so the same key on the numeric keypad counts too.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() != Key || modifiers != Qt::NoModifier || key->isAutoRepeat()) return false;
        Command();
        return true;
    }

private:
    int Key;
    std::function<void()> Command;
};

} // namespace

void InstallAppWideKey(QObject* owner, int key, std::function<void()> command)
{
    new cAppWideKey(owner, key, std::move(command));
}
