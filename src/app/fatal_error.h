// The report that ends the program when something that cannot happen did.
#pragma once

// Shows the report on the on-screen console, waits until the window is
// closed, ends the kit and exits with code 99.
[[noreturn]] void fatalError();
