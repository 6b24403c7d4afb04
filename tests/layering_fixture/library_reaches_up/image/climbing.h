// A module of bytes and trees that reaches up into the class's own code.
#include "book/file_sink.h"
