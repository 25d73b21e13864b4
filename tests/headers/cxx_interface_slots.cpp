// The C declarations compiled as C++ (CINTERFACE): the same slots.
#define CINTERFACE
#include "headers/vtable_slots.h"
