/*
 * Points TZ at /etc/localtime when absent; an empty TZ counts as set.
 */
#include "LocalTimeZone.h"

#include <cstdlib>

namespace glimmer {

void NameTheLocalTimeZone() {
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace glimmer
