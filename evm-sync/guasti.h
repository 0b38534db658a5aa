#pragma once
// Named points of a push and a pull at which the multi-process tests end the process, to prove that a crash at any
// step leaves the hub and the copies consistent, and at which other tests change the hub folder under a running
// push. The product never installs a hook: only the test build of the
// command runner does, so nothing outside the tests can stop a push on purpose.
#include <string_view>

namespace sincro {

using GancioGuasti = void (*)(std::string_view punto);

void imposta_gancio_guasti(GancioGuasti gancio);

// Calls the hook, when one is installed, with the name of the step just completed.
void punto_di_guasto(std::string_view punto);

}  // namespace sincro
