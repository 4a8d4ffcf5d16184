// The version the command-line host reports.
#pragma once

#define QUILLET_VERSION "0.1.0"
