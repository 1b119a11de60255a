// The program's entry: the framework's start-up runs the application object theApp.
#include "CDodUzUzeApp.h"

int main(int argc, char** argv) {
    // theApp registers itself when constructed; naming it here links it into the executable.
    CWinApp* app = &theApp;
    (void)app;
    return AfxWinMain(argc, argv);
}
