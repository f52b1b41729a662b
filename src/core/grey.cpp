#include "grey.h"
