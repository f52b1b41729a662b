#include "network_file.h"
