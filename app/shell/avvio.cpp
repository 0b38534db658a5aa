#include "app/shell/avvio.h"
int run(int, char**) { return 0; }
