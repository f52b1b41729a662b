#include "bitmap_import.h"
