// The program's entry: everything happens in `run` (app/shell/avvio.cpp).
#include "app/shell/avvio.h"

int main(int argc, char** argv) { return run(argc, argv); }
