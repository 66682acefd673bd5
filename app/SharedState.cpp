/*
 * Defines the process-wide SharedState instance that the header's extern declaration names.
 */
#include "app/SharedState.h"

SharedState shared;
