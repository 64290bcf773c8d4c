// tarvocfg: the full-screen editor of tarvo's configuration files.
#include "setup/setup_session.h"

int main() { return tarvo::RunSetup(); }
