#pragma once
// Counts the calls that wait for the disk to sync (fsync, fdatasync) made by this program's
// libraries, and which of them the UI thread made. Link sync_watch.cpp into the test: the
// program's own definitions take the place of the C library's for every library it loads.

namespace test_support::sync_watch {

// The thread that calls this counts as the UI thread from now on.
void markUiThread();
void reset();
int all();
int onUiThread();

}  // namespace test_support::sync_watch
