#include "lib/run.h"

int main(int argc, char** argv) { md::run(argc, argv); }
