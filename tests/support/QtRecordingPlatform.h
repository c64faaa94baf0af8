#pragma once
// The recording platform of the tests, with hand-overs from task threads
// queued to the event loop as the program does.

#include "support/RecordingPlatform.h"

#include <QApplication>
#include <QThread>

class cQtRecordingPlatform : public cRecordingPlatform {
public:
    void RunOnUiThread(const std::function<void()>& fn) override
    {
        if (QThread::currentThread() == qApp->thread()) fn();
        else QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
    }
};
