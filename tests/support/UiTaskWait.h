#pragma once
// Waiting for task threads from the UI thread of a window test: the tasks
// hand work to this thread until they end, so it keeps serving events while
// it waits, and joins them only once they are done.

#include "tasks/unitTaskThreads.h"

#include <QTest>

#define FINISH_TASK_THREADS()                                         \
    do {                                                              \
        QTRY_VERIFY_WITH_TIMEOUT(!AnyTaskThreadRunning(), 20000);     \
        WaitForTaskThreads();                                         \
    } while (false)
