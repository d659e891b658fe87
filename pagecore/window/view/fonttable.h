// The engine font table lives with the platform-free text code.
#pragma once
#include "font_table.h"
