#pragma once

// The processors this process may run on: the CPUs of its affinity mask
// where the system reports one (a container or `taskset` limits it), else
// the machine's count; at least 1. Worker pools size themselves by it, so
// that a process held to two cores does not start eight busy threads.
int UsableProcessorCount();
