#include "learning.h"
