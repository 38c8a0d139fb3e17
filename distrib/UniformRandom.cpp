#include "distrib/UniformRandom.h"

namespace distrib::detail {

UniformStream gProcessUniformStream;
thread_local UniformStream* tThreadUniformStream = nullptr;

} // namespace distrib::detail
