#pragma once
//------------------------------------------------------------------------------
//  Each test of a program with windows ends with no dialog of its own left:
//  events the test posted run at its end, where a box they open is this test's,
//  and any dialog still shown then fails the test and is closed. The next test
//  never meets, answers or waits behind another test's dialog.
//  Qt's exit request a test left set is cleared, so it ends no later loop, and
//  no window a test closed and destroyed stays Qt's window under the mouse.
//------------------------------------------------------------------------------
namespace vel_testing {

/// register the check for this test program, after InitGoogleTest
void AddDialogsLeftBehindCheck();

}  // namespace vel_testing
