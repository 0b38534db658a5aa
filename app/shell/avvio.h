#pragma once
// Start-up: builds the application context on its own thread, opens the window "main" and runs the event loop
// until the last window closes. Answers the process's exit status: 0 after a normal end, 101 after a failure to
// start.
int run(int argc, char** argv);
