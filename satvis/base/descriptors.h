// The three standard descriptors at start-up.
#pragma once

// Makes sure descriptors 0, 1 and 2 are open before anything else is, so
// that no file the program opens later takes one of their numbers (with
// standard output closed, the report file would otherwise get descriptor 1
// and the screen would be written into it). A closed one is opened on
// /dev/null: standard input for reading (end of input at once), standard
// output and standard error for writing.
void OpenStandardDescriptors();
