#pragma once
// This computer's network addresses, for the host's screen: the IPv4
// addresses of its interfaces that are up, loopback last (so a player on the
// same computer has one too).
#include <string>
#include <vector>

std::vector<std::string> hostAddresses();
