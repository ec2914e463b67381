/*
 * Program entry: the whole run is handed to runOstrelle, and its result becomes the exit status.
 */
#include "Launch.h"

int main() { return ostrelle::runOstrelle(); }
