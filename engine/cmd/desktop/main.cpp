// The Tessavine program.
#include "desktop/start.h"

int main(int argc, char** argv) { return desktop::run(argc, argv); }
