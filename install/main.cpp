/*
 * Hands the whole run to INSTALL, which ends the program itself.
 */
#include "install.h"

int main() { INSTALL(); }
