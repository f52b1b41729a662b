#include "ann_model.h"
