#pragma once
#include "decode/unitBase64.h"
