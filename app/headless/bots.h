#pragma once
#include <ostream>
#include <string>

namespace brevora {

class Host;

// Plays whole endless games with the named bot and prints a JSON summary. Returns the exit status.
int RunBot(Host& host, const std::string& name, int games, std::ostream& out);

}  // namespace brevora
