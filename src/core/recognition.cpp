#include "recognition.h"
