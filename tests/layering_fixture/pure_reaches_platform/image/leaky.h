// A pure file that reaches for the platform.
#include "platform/output_stream.h"
