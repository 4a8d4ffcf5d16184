// What two threads get on this machine at the moment, for work that shares
// nothing: the most any code can scale to here, measured in the same run as
// the host threads.
#pragma once

/// The speed-up of a loop that only computes (a chain of additions), run
/// once alone and then twice side by side.
double ComputingCeiling();

/// The same for a loop that inflates and checks the CRC of XML-like text,
/// the largest share of a cold read: two logical processors that share one
/// core give a chain of additions nearly twice the speed of one, but work
/// that keeps a core's units busy, as inflating and scanning do, much less.
double InflatingCeiling();
