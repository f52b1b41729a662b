#include "fp_status.h"
