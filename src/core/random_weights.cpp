#include "random_weights.h"
