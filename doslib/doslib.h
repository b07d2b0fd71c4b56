// The DOS support library: everything is declared with its state in library.h.
#pragma once
#include "doslib/library.h"
