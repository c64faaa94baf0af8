#pragma once
#include "uikit/unitIcons.h"
#include "store/unitMailbox.h"
#include <QWidget>
