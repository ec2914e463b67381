// Ostrelle as its own main starts it, with the first-window watch of the
// start-up row added (installed once the application exists, before the
// controller). bench/run places it in a bundle beside the product's
// resources, so that it finds them as the product does. A start that hands
// over to a running Ostrelle is a failed run here.
#include "FirstWindowWatch.h"
#include "Launch.h"

int main() { return ostrelle::runOstrelle(1, [] { bench::FirstWindowWatch::install(); }); }
