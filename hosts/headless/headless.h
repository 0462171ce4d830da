#pragma once
// The headless host's public header, all the executable uses of it: the
// host, its key script from the command line or a file, and the folder its
// snapshots go to.
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script_file.h"
#include "hosts/headless/snapshot.h"
