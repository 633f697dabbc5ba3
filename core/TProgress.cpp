/*
 * Defines the progress interface's virtual destructor outside the header.
 */
#include "core/TProgress.h"

TProgress::~TProgress() = default;
