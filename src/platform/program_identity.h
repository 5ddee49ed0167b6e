#pragma once
// Who the program is. The engine names no program of its own: the host sets the identity once at
// start, before the data folder is first asked for or a request is made.
#include <string>

namespace engine {

struct ProgramIdentity {
    std::string folderName = "game";  // the data folder is $XDG_DATA_HOME/<folderName>
    std::string userAgent = "game";   // sent with every HTTP request
};

class Program {
public:
    static void SetIdentity(ProgramIdentity identity);
    static const ProgramIdentity& Identity();
};

}  // namespace engine
