#pragma once

#include "tests/random/RandomUser.h"

// A user of the main window, and of servoprog-cli, each on a fresh simulated bench.
std::unique_ptr<randomuser::User> NewWindowUser();
std::unique_ptr<randomuser::User> NewCliUser();
