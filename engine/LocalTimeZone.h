#pragma once
// libzip turns the DOS time of every entry into a time_t with mktime, which
// takes glibc's time zone lock and, while TZ is unset, stats /etc/localtime
// inside it each time: with several workers they queue on that lock. Naming
// the same zone file in TZ makes the check a string compare and changes no
// time shown. Call it first thing in main, before any thread starts, since
// setenv is not safe beside other threads. A TZ the user set is kept.

namespace glimmer {

void NameTheLocalTimeZone();

}  // namespace glimmer
