// The program's entry: the framework's start-up runs the application object theApp.
#include "CDodUzUzeApp.h"

int main(int argc, char** argv) {
    // theApp registers itself when constructed; comparing with it here also links it in.
    if (AfxGetApp() != &theApp)
        return 1;
    return AfxWinMain(argc, argv);
}
