// tamvelo-cli: the commands of the window program without its window and without its toolkit, as
// a console program that runs where no window can (a server, a script, a Windows console).

#include "app/cli/command_line.h"
#include "app/cli/process_io.h"

int main(int argc, char** argv) {
    return cli::runCommand(cli::utf8Arguments(argc, argv), cli::Program{});
}
