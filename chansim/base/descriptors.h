// The three standard descriptors at start-up.
#pragma once

// Makes sure descriptors 0, 1 and 2 are open before anything else is, so
// that no file the program opens later takes one of their numbers (the
// configuration read as the keyboard, for instance). A closed one is
// opened on /dev/null: standard input and standard error as usual, standard
// output read-only, so that writing the report there fails with a reason
// (status 101) instead of vanishing with status 0.
void OpenStandardDescriptors();
