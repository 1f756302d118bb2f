// The basic suite: the host's directory of further function tables ("suites"), each named by
// a string and a version.
#ifndef AFTERGLAZE_HOSTAPI_SP_BASIC_SUITE_H
#define AFTERGLAZE_HOSTAPI_SP_BASIC_SUITE_H

#include "pf_basic_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef A_long SPErr;
enum { kSPNoError = 0 };

typedef struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, A_long version);
    void* reserved[5];
} SPBasicSuite;

#ifdef __cplusplus
}
#endif

#endif
