// Resource ids shared by the suite's resource script and its tests.
#pragma once

#define IDA_CONFORMANCE 2
#define IDM_CONFORMANCE_QUIT 40000
