#pragma once
// Window tests answer the modal dialogs that remain (message boxes, the
// small windows' own exec()) with this: it looks for the dialog every 10 ms,
// answers it, and answers again while it stays open (an answer given before
// the dialog was ready is not lost). After the bound it closes the dialog
// itself, so exec() always returns, and Answered() tells the test it failed.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename tDialog>
class cModalAnswer : public QObject {
public:
    explicit cModalAnswer(std::function<void(tDialog*)> answer, int boundMs = 10000)
        : Answer(std::move(answer)), BoundMs(boundMs)
    {
        Clock.start();
        connect(&Timer, &QTimer::timeout, this, [this] { Tick(); });
        Timer.start(10);
    }

    // True once a dialog of the kind appeared, was answered and closed.
    bool Answered() const { return Closed && !GaveUp; }

private:
    void Tick()
    {
        if (tDialog* open = OpenDialog()) {
            Seen = true;
            if (Clock.elapsed() > BoundMs) return GiveUp(open);
            Answer(open);
            if (!open->isVisible()) Finish();
            return;
        }
        if (Seen) return Finish();  // the dialog answered is gone
        if (Clock.elapsed() > BoundMs) {
            GaveUp = true;
            Timer.stop();
        }
    }
    tDialog* OpenDialog() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<tDialog*>(w); dialog && dialog->isVisible()) return dialog;
        return nullptr;
    }
    void Finish()
    {
        Closed = true;
        Timer.stop();
    }
    void GiveUp(tDialog* open)
    {
        GaveUp = true;
        Timer.stop();
        if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
        else open->close();
    }

    std::function<void(tDialog*)> Answer;
    int BoundMs;
    QElapsedTimer Clock;
    QTimer Timer;
    bool Seen = false;
    bool Closed = false;
    bool GaveUp = false;
};
