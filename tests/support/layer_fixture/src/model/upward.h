#pragma once
#include "model/unitArticle.h"
#include "ui/unitMain.h"
