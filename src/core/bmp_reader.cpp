#include "bmp_reader.h"
