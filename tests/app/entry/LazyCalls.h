#pragma once
#include <string>

// The results of a few libavutil calls, as one line.
std::string lazyCalls();
