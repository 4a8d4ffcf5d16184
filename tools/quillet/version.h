// The version the command-line host reports; the build passes the project's
// version, this is the fallback for a build outside CMake.
#pragma once

#ifndef QUILLET_VERSION
#define QUILLET_VERSION "0.1.0"
#endif
