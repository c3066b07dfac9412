/*
 * Hands the whole run to the app code and then returns 0.
 */
#include "app/run.hpp"

int main() { lexorin::app::run(); }
