// A stand-in for the security library's file, with the version it is built with.
#include "vrnksec/VersionNote.h"

#ifdef FIXTURE_MAJOR
VRNKSEC_VERSION_NOTE(FIXTURE_MAJOR, FIXTURE_MINOR, 0, 0);
#endif

extern "C" int vrnksec_version_fixture() {
    return 1;
}
