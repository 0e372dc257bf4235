#pragma once
// The command line of socat between a pseudo-terminal at link and a program on its socket pair:
// lrzsz flushes its input after every answer, which on a bare pseudo-terminal throws the other
// side's next bytes away. socat keeps the line 10 s after the program exits instead of its half
// second, for the close discards what our side has not read yet: rx exits right after its last
// ACK, which a side slowed by a loaded machine would then never see. Our close still ends socat at
// once.

#include <string>
#include <vector>

namespace tools::testing {

inline std::vector<std::string> SocatRelay(const std::string& link, const std::string& program) {
  return {"socat", "-t", "10", "PTY,link=" + link + ",raw,echo=0,wait-slave", "EXEC:" + program};
}

}  // namespace tools::testing
