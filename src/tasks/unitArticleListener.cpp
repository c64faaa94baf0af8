#include "tasks/unitArticleListener.h"

#include <atomic>

namespace {
std::atomic<cArticleListener*> gListener{nullptr};
}

cArticleListener* ArticleListener() { return gListener.load(); }

void SetArticleListener(cArticleListener* listener) { gListener.store(listener); }
