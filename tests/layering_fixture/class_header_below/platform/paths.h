// A platform header that takes its types from the class's header.
#include "book/MyBook.h"
