#pragma once
// Running background tasks from a tidora-cli command: the tasks go through
// the same queue as in the newsreader, with a console "tasks window" that
// prints the communications log to stderr and, on a terminal, the status
// and progress. The command waits until the queue has ended.

#include "app/cliCommands.h"
#include "tasks/unitTask.h"

#include <memory>
#include <vector>

// Queues the tasks in order and waits. ceOK when all of them finished;
// otherwise the errors log goes to stderr and the result is ceFailed (tasks
// after the failed one never run). The tasks' last status texts stay
// readable through the task objects.
int RunTasks(cCliContext& ctx, const std::vector<std::shared_ptr<cTask>>& tasks);
