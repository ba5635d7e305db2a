/*
 * Passes the command line to app::ReplayMain, whose result becomes the exit status.
 */
#include "app/replay_app.h"

int main(int argc, char** argv) { return app::ReplayMain(argc, argv); }
