#pragma once
// The program's command line as the GUI layer keeps it: for the application's parsing and for the
// QApplication, which takes it when it is created.

struct CommandLine {
    int argc = 0;
    char** argv = nullptr;
};

// The arguments AfxWinMain (or a test) recorded; argv[0] is the program.
const CommandLine& AfxGetCommandLine();
// Records the arguments for ParseCommandLine and the QApplication; they must outlive their use.
void AfxSetCommandLine(int argc, char** argv);
