// Bad options or input files, as the command line reports them.
#pragma once

#include <stdexcept>

namespace runlayer {

// what() is the complete message ("keys.txt:7: unknown action ...").
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace runlayer
