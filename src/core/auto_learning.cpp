#include "auto_learning.h"
