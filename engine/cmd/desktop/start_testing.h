#pragma once
// For tests only. The program sets the quitting flag once and never clears it; a test that sets
// it clears it again, so that the tests after it in the same process find the flag as it starts.
namespace desktop {

void clearQuittingForTests();

}  // namespace desktop
